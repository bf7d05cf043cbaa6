// A door idling in its key wait sleeps until its clock or a timer needs it, and still
// shows every second and ends the call on time: in virtual time, at several clock rates
// and across midnight.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pc/hw.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// After each wait: where the count stood, counted on across midnight, and the clock on
// row 25.
struct Wake {
  std::int64_t ticks;
  std::string clock;
};

struct WakeLog : pc::hw::IdleWatch {
  std::vector<Wake> wakes;
  std::int64_t days = 0;
  std::uint32_t last = 0;
  int fd() override { return -1; }
  short events() override { return 0; }
  void service(short) override {
    const std::uint32_t t = pc::hw::tickCount();
    if (!wakes.empty() && t < last) days += TicksPerDay;
    last = t;
    wakes.push_back({days + t, pc::test::screenText(25).substr(69, 9)});
  }
};

enum class Ends { TimeLimit, KeyboardTimeout };

struct Case {
  const char* name;
  double rate;
  std::uint32_t start;  // tick count at the start
  std::int32_t secs;    // until the timer that ends the call runs out
  Ends ends;
};

class IdleWakeups : public DoorTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    FakePort::install();
    writePlayers({makePlayer(1000, 1, 0), makePlayer(2000, 2, 50)});
    session.playerFileName = "C:\\LORD\\PLAYER.DAT";
    callLink.dropInfo.recordNumber = 1;
    callLink.dropInfo.graphicsMode = 3;
    session.node = 1;
    pc::hw::core::useVirtualTime(1'000'000'000, GetParam().rate);
    pc::test::setTicks(GetParam().start);
    pc::hw::addIdleWatch(&log);
  }
  void TearDown() override {
    pc::hw::removeIdleWatch(&log);
    DoorTest::TearDown();
  }
  WakeLog log;
};

TEST_P(IdleWakeups, TheClockShowsEverySecondTheCallEndsOnTimeAndTheWaitSleepsBetween) {
  const Case& c = GetParam();
  const bool byLimit = c.ends == Ends::TimeLimit;
  startTimers(byLimit ? c.secs : 3600);
  if (!byLimit) SetTimerSecs(callLink.keyboardTimer, c.secs);
  const EventTimer ending = byLimit ? callLink.timeLimitTimer : callLink.keyboardTimer;
  const std::int64_t expire = ending.ExpireTicks;  // counted on across midnight

  const int code = run({}, [] {
    std::uint8_t k = 0;
    getKey(k);
    ADD_FAILURE() << "the wait returned";
  });
  EXPECT_EQ(code, 0);
  const std::string message = byLimit ? "(*** Time limit exceeded ***)" : "Keyboard Timeout!";
  EXPECT_NE(pc::test::consoleOutput().find(message), std::string::npos);

  // The wait that ended the call woke at the first count past the timer's end, and none
  // before it was late.
  std::size_t first = 0;
  while (first < log.wakes.size() && log.wakes[first].ticks <= expire) ++first;
  ASSERT_LT(first, log.wakes.size());
  EXPECT_EQ(log.wakes[first].ticks, expire + 1);

  // Sleeping waits (those after which the count had moved): about one a second, the
  // clock's own pace, not one a tick.
  int sleeps = 0;
  for (std::size_t i = 1; i <= first; ++i)
    if (log.wakes[i].ticks != log.wakes[i - 1].ticks) ++sleeps;
  EXPECT_LE(sleeps, 2 * c.secs + 2);

  if (byLimit) {
    // Row 25 showed every second of the count-down.
    std::set<std::string> shown;
    for (std::size_t i = 0; i <= first; ++i) shown.insert(log.wakes[i].clock);
    for (std::int32_t s = c.secs - 1; s >= 1; --s)
      EXPECT_TRUE(shown.count(clockTextFor(s))) << clockTextFor(s);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, IdleWakeups,
    testing::Values(
        Case{.name = "RealRate", .rate = 1.0, .start = 1000, .secs = 20, .ends = Ends::TimeLimit},
        Case{.name = "FastAcrossMidnight",
             .rate = 100.0,
             .start = TicksPerDay - 100,
             .secs = 15,
             .ends = Ends::TimeLimit},
        Case{.name = "KeyboardAcrossMidnight",
             .rate = 10.0,
             .start = TicksPerDay - 50,
             .secs = 12,
             .ends = Ends::KeyboardTimeout}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doortest
