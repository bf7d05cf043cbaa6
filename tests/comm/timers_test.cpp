// Tick timers on a clock the test sets by hand.
#include "comm/timers.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "comm/comm_layer.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace {

// The tests set this by hand; no real time passes.
std::uint32_t fakeNow = 0;
std::uint32_t fakeTicks() { return fakeNow; }

// comm.TickSource is shared by the whole program, so the fixture saves it and puts it back after
// each test.
class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = comm.TickSource;
    comm.TickSource = fakeTicks;
  }
  void TearDown() override { comm.TickSource = saved_; }
  TickSourceProc saved_ = nullptr;
};

TEST_F(Timers, ConversionsRoundAsTheBiosRateGives) {
  struct Case {
    std::int32_t ticks, secs;
  };
  for (const Case c :
       {Case{.ticks = 9, .secs = 0}, Case{.ticks = 10, .secs = 1}, Case{.ticks = 182, .secs = 10},
        Case{.ticks = 0, .secs = 0}, Case{.ticks = TicksPerDay, .secs = 86400}})
    EXPECT_EQ(TicksToSecs(c.ticks), c.secs) << c.ticks;
  for (const Case c : {Case{.ticks = 1092, .secs = 60}, Case{.ticks = 3277, .secs = 180},
                       Case{.ticks = 1573043, .secs = 86400}, Case{.ticks = 0, .secs = 0}})
    EXPECT_EQ(SecsToTicks(c.secs), c.ticks) << c.secs;
  EXPECT_EQ(SecsToTicks(-10), -182);
}

// Asked again at the same count, a timer gives the same answer; the look it says (when the PC
// must wake the program for it) is said again once a wait took it, though nothing else changed.
TEST_F(Timers, AfterAWaitTheSameAnswerSaysItsLookAgain) {
  pc::run::reset();  // the fake clock at count 0
  comm.TickSource = pc::hw::tickCount;
  EventTimer t{};
  SetTimer(t, 100);
  EventTimer limit{};
  SetTimerSecs(limit, 60);  // 1092 ticks
  for (int wait = 0; wait < 3; ++wait) {
    SCOPED_TRACE(wait);
    for (int ask = 0; ask < 2; ++ask) {
      EXPECT_FALSE(TimerExpired(t));
      EXPECT_FALSE(TimerExpired(limit));
      EXPECT_EQ(SecsLeft(limit), 60);
    }
    // SecsLeft's look, the soonest: the count from which it shows a second less.
    EXPECT_EQ(pc::hw::core::takeLookHint(), pc::hw::core::pcNsOfTicks(9));
  }
  pc::test::setTicks(101);
  EXPECT_TRUE(TimerExpired(t));
  EXPECT_FALSE(TimerExpired(limit));
  EXPECT_EQ(SecsLeft(limit), 54);
  pc::run::reset();
}

TEST_F(Timers, RunsOutOnlyAfterTheExpiryTick) {
  fakeNow = 1000;
  EventTimer t{};
  SetTimer(t, 200);
  EXPECT_EQ(t.StartTicks, 1000);
  EXPECT_EQ(t.ExpireTicks, 1200);
  EXPECT_FALSE(TimerExpired(t));
  EXPECT_EQ(TicksLeft(t), 200);
  // Expiry is a strict comparison: 1200 is still running, 1201 is not.
  fakeNow = 1200;
  EXPECT_FALSE(TimerExpired(t)) << "equal to the expiry tick is not yet run out";
  EXPECT_EQ(TicksLeft(t), 0);
  fakeNow = 1201;
  EXPECT_TRUE(TimerExpired(t));
  EXPECT_EQ(TicksLeft(t), 0) << "never below 0";
}

TEST_F(Timers, SurvivesMidnight) {
  fakeNow = 1572990;
  EventTimer t{};
  SetTimer(t, 200);
  // The expiry tick is kept unwrapped, beyond the 1573040 ticks of a day. When the clock reads
  // less than the start, a day is added: 10 becomes 1573050, leaving 140 ticks, or 7.7 s rounded
  // to 8.
  EXPECT_EQ(t.ExpireTicks, 1573190);
  fakeNow = 10;  // the count went back to 0 at midnight
  EXPECT_FALSE(TimerExpired(t));
  EXPECT_EQ(TicksLeft(t), 140);
  EXPECT_EQ(SecsLeft(t), 8);
  fakeNow = 150;
  EXPECT_FALSE(TimerExpired(t));
  fakeNow = 151;
  EXPECT_TRUE(TimerExpired(t));
  EXPECT_EQ(TicksLeft(t), 0);
}

TEST_F(Timers, MoreThanADayIsADayAndNeverRunsOut) {
  fakeNow = 500000;
  EventTimer t{};
  SetTimer(t, TicksPerDay + 12345);
  EXPECT_EQ(t.ExpireTicks - t.StartTicks, TicksPerDay);
  // The count is cut to one day, so expiry is 2073040. The largest adjusted time is 499999 +
  // 1573040 = 2073039, one short of it, and at 500000 the timer looks freshly started again.
  for (std::uint32_t now : {500001u, 1573039u, 0u, 499999u, 500000u, 1000000u}) {
    fakeNow = now;
    EXPECT_FALSE(TimerExpired(t)) << now;
  }
  SetTimerSecs(t, 86400);  // the most the door session starts
  EXPECT_EQ(t.ExpireTicks - t.StartTicks, TicksPerDay);
}

TEST_F(Timers, SecondsAndNegativeCounts) {
  fakeNow = 77777;
  EventTimer t{};
  SetTimerSecs(t, 120);
  EXPECT_EQ(SecsLeft(t), 120);
  // A negative time puts expiry before the start, so the timer has run out at once, whereas a
  // count of 0 lasts until the next tick.
  SetTimerSecs(t, -5);
  EXPECT_TRUE(TimerExpired(t));
  EXPECT_EQ(SecsLeft(t), 0);
  SetTimer(t, 0);
  EXPECT_FALSE(TimerExpired(t));
  fakeNow++;
  EXPECT_TRUE(TimerExpired(t));
}

TEST_F(Timers, LimitsOfTheCount) {
  fakeNow = TicksPerDay - 1;  // the last tick before midnight
  EventTimer t{};
  SetTimer(t, INT32_MIN);
  EXPECT_TRUE(TimerExpired(t));
  EXPECT_EQ(TicksLeft(t), 0);
  SetTimer(t, TicksPerDay);
  // One tick after the start the clock reads 0, which counts as 1573040, so one tick of the day is
  // used.
  fakeNow = 0;
  EXPECT_FALSE(TimerExpired(t));
  EXPECT_EQ(TicksLeft(t), TicksPerDay - 1);
  // The product, about 39 thousand million ticks, does not fit in 32 bits.
  EXPECT_EQ(SecsToTicks(INT32_MAX), INT32_MAX) << "weeks of seconds saturate, not wrap";
  EXPECT_EQ(SecsToTicks(INT32_MIN), INT32_MIN);
  EXPECT_EQ(TicksToSecs(INT32_MAX), 117951341);
}

}  // namespace
