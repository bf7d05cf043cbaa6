// Idle: the watches it polls, what it calls before and after the wait.
#include "pc/hw/idle.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "pc/hw.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace {

// A device on one end of a pipe.
struct PipeWatch : pc::hw::IdleWatch {
  int fds[2] = {-1, -1};
  std::string log;
  short lastRevents = -1;
  bool removeSelf = false;
  pc::hw::IdleWatch* removeOther = nullptr;

  PipeWatch() { EXPECT_EQ(::pipe(fds), 0); }
  ~PipeWatch() override {
    pc::hw::removeIdleWatch(this);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fd() override { return fds[0]; }
  short events() override { return POLLIN; }
  void beforeBlock() override { log += 'b'; }
  void service(short revents) override {
    log += 's';
    lastRevents = revents;
    if (revents & POLLIN) {
      char c;
      EXPECT_EQ(::read(fds[0], &c, 1), 1);
      log += c;
    }
    if (removeSelf) pc::hw::removeIdleWatch(this);
    if (removeOther) pc::hw::removeIdleWatch(removeOther);
  }
};

class Idle : public ::testing::Test {
 protected:
  void SetUp() override { pc::run::reset(); }
};

TEST_F(Idle, EachWatchIsFlushedBeforeTheWaitAndServedAfterIt) {
  PipeWatch w;
  pc::hw::addIdleWatch(&w);
  pc::hw::idle();
  EXPECT_EQ(w.log, "bs");
  EXPECT_EQ(w.lastRevents, 0);

  ASSERT_EQ(::write(w.fds[1], "k", 1), 1);
  w.log.clear();
  pc::hw::idle();
  EXPECT_EQ(w.log, "bsk");
  EXPECT_TRUE(w.lastRevents & POLLIN);
}

TEST_F(Idle, AWatchIsAddedOnceAndRemovedWatchesAreNotServed) {
  PipeWatch w;
  pc::hw::addIdleWatch(&w);
  pc::hw::addIdleWatch(&w);
  pc::hw::idle();
  EXPECT_EQ(w.log, "bs");
  pc::hw::removeIdleWatch(&w);
  w.log.clear();
  pc::hw::idle();
  EXPECT_EQ(w.log, "");
}

// A service may take a watch off the list (its own or another's) while idle runs.
TEST_F(Idle, AServiceMayRemoveWatches) {
  PipeWatch first, second;
  first.removeSelf = true;
  pc::hw::addIdleWatch(&first);
  pc::hw::addIdleWatch(&second);
  pc::hw::idle();
  EXPECT_EQ(first.log, "bs");
  EXPECT_EQ(second.log, "bs");
  pc::hw::idle();
  EXPECT_EQ(first.log, "bs");
  EXPECT_EQ(second.log, "bsbs");

  // One taken off by an earlier service is not served after it (it may be gone).
  PipeWatch third;
  second.removeOther = &third;
  pc::hw::addIdleWatch(&third);
  pc::hw::idle();
  EXPECT_EQ(second.log, "bsbsbs");
  EXPECT_EQ(third.log, "b");
}

// With the host clock, a deadline a watch asks for ends the wait, and so does input.
TEST_F(Idle, WithTheHostClockTheWaitEndsAtInputOrADeadline) {
  struct DeadlineWatch : PipeWatch {
    std::int64_t deadline = 0;
    std::int64_t deadlineNs() override { return deadline; }
  } w;
  pc::test::useRealClock();
  pc::hw::addIdleWatch(&w);
  // A look far away, so that the next tick, which may come before the deadline, does not
  // end the wait as it would with no word from the program.
  pc::hw::lookAgainAt(pc::hw::tickCount() + 3600 * 18);
  w.deadline = pc::hw::monotonicNs() + 2'000'000;
  pc::hw::idle();
  EXPECT_GE(pc::hw::monotonicNs(), w.deadline);
  EXPECT_EQ(w.log, "bs");

  ASSERT_EQ(::write(w.fds[1], "x", 1), 1);
  w.deadline = 0;
  w.log.clear();
  pc::hw::lookAgainAt(pc::hw::tickCount() + 3600 * 18);
  pc::hw::idle();
  EXPECT_EQ(w.log, "bsx");
  pc::test::setTicks(0);
}

// What the program says of its next look (lookAgainAt) sets how long a wait sleeps; in
// virtual time the sleep shows as the clock moved on.
class IdleHints : public Idle {
 protected:
  void SetUp() override {
    Idle::SetUp();
    pc::hw::core::useVirtualTime(1'000'000'000, 1.0);
  }
  // The count after one wait that starts at `start` with the hints given.
  static std::uint32_t afterWait(std::uint32_t start, std::initializer_list<std::uint32_t> hints) {
    pc::test::setTicks(start);
    pc::hw::tickCount();
    for (std::uint32_t h : hints) pc::hw::lookAgainAt(h);
    pc::hw::idle();
    return pc::hw::tickCount();
  }
};

TEST_F(IdleHints, AWaitSleepsUntilTheEarliestHintAndOneTickWithout) {
  const struct {
    std::uint32_t start;
    std::initializer_list<std::uint32_t> hints;
    std::uint32_t after;
  } cases[] = {
      // no word from the program: one tick
      {.start = 1000, .hints = {}, .after = 1001},
      // a second on, exactly at its first tick
      {.start = 1000, .hints = {1182}, .after = 1182},
      {.start = 1000, .hints = {5000, 1050, 3000}, .after = 1050},  // the earliest of several
      {.start = 1000, .hints = {1000}, .after = 1000},              // reached: back at once
      {.start = 1000, .hints = {20, 5000}, .after = 1000},          // one reached is enough
      // past midnight, the count from 0
      {.start = pc::hw::TicksPerDay - 2, .hints = {pc::hw::TicksPerDay + 3}, .after = 3},
  };
  for (const auto& c : cases) EXPECT_EQ(afterWait(c.start, c.hints), c.after) << c.start;
}

TEST_F(IdleHints, HintsAreForTheNextWaitOnlyAndScaleWithTheClockRate) {
  EXPECT_EQ(afterWait(500, {900}), 900u);
  pc::hw::idle();  // nothing said since: one tick
  EXPECT_EQ(pc::hw::tickCount(), 901u);

  pc::hw::core::useVirtualTime(pc::hw::monotonicNs(), 100.0);
  const std::int64_t host = pc::hw::monotonicNs();
  EXPECT_EQ(afterWait(500, {1500}), 1500u);
  // A thousand ticks of PC time took a hundredth of their length in host time.
  EXPECT_NEAR(static_cast<double>(pc::hw::monotonicNs() - host),
              1000.0 * pc::hw::core::TickNs / 100, 1e6);
}

TEST_F(IdleHints, InputEndsALongSleepAtOnce) {
  PipeWatch w;
  pc::hw::addIdleWatch(&w);
  pc::test::setTicks(100);
  pc::hw::tickCount();
  pc::hw::lookAgainAt(100 + 3600 * 18);  // an hour away
  ASSERT_EQ(::write(w.fds[1], "k", 1), 1);
  pc::hw::idle();
  EXPECT_EQ(w.log, "bsk");
  EXPECT_EQ(pc::hw::tickCount(), 100u);  // no time went by
}

// The same with the host's own clock: a key typed during an hour's sleep ends it.
TEST_F(Idle, AKeyEndsAnHoursSleepWithTheHostClock) {
  PipeWatch w;
  pc::hw::addIdleWatch(&w);
  pc::test::useRealClock();
  pc::hw::lookAgainAt(pc::hw::tickCount() + 3600 * 18);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(w.fds[1], "k", 1), 1);
  });
  const auto t0 = std::chrono::steady_clock::now();
  pc::hw::idle();
  typist.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  EXPECT_EQ(w.log, "bsk");
  pc::test::setTicks(0);
}

}  // namespace
