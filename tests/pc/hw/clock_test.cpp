// The BIOS tick count: its arithmetic, midnight, the fake clock, delays and the rate.
#include "pc/hw/clock.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "pc/config/settings.hpp"
#include "pc/console/speaker.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/memory.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace {

using pc::hw::core::DayNs;

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { pc::run::reset(); }
  void TearDown() override { pc::test::setTicks(0); }
};

TEST_F(Clock, TicksOfTheTimeOfDay) {
  struct Case {
    std::int64_t ns;
    std::uint32_t ticks;
  };
  const Case cases[] = {
      {.ns = 0, .ticks = 0},
      {.ns = 54'925'000, .ticks = 0},  // just under one tick
      {.ns = 54'926'000, .ticks = 1},
      {.ns = 1'000'000'000, .ticks = 18},  // 18.2 a second
      {.ns = 10'000'000'000, .ticks = 182},
      {.ns = 3'600'000'000'000, .ticks = 65543},  // 1573040 / 24 = 65543.3
      {.ns = DayNs / 2, .ticks = 786520},
      {.ns = DayNs - 1, .ticks = 1573039},  // the last tick before midnight
      {.ns = DayNs, .ticks = 0},            // and back to 0
      {.ns = DayNs + 1'000'000'000, .ticks = 18},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::hw::core::ticksAt(c.ns), c.ticks) << c.ns;
}

TEST_F(Clock, EachCountStartsWhereTheOneBeforeEnds) {
  for (std::uint32_t t : {1u, 17u, 18u, 786520u, 1573039u}) {
    std::int64_t ns = pc::hw::core::pcNsOfTicks(t);
    EXPECT_EQ(pc::hw::core::ticksAt(ns), t);
    EXPECT_EQ(pc::hw::core::ticksAt(ns - 1), t - 1);
  }
}

TEST_F(Clock, FakeClockStandsStillAndWrapsAtMidnight) {
  pc::test::setTicks(1573035);
  EXPECT_EQ(pc::hw::tickCount(), 1573035u);
  EXPECT_EQ(pc::hw::tickCount(), 1573035u);
  pc::test::advanceTicks(4);
  EXPECT_EQ(pc::hw::tickCount(), 1573039u);
  pc::test::advanceTicks(1);
  EXPECT_EQ(pc::hw::tickCount(), 0u);
  pc::test::advanceTicks(10);
  EXPECT_EQ(pc::hw::tickCount(), 10u);
  pc::test::advanceTicks(pc::hw::TicksPerDay);
  EXPECT_EQ(pc::hw::tickCount(), 10u);
}

TEST_F(Clock, TheBiosDataAreaHoldsTheCount) {
  pc::test::setTicks(0x0012ABCD);
  EXPECT_EQ(pc::hw::peekl(0x40, 0x6C), 0x0012ABCDu);
  pc::test::advanceTicks(3);
  EXPECT_EQ(pc::hw::peekw(0x40, 0x6C), 0xABD0);  // a word read refreshes it too
  const std::uint8_t* bda = pc::hw::linear(0x40, 0x6C);
  EXPECT_EQ(bda[0], 0xD0);
  EXPECT_EQ(bda[1], 0xAB);
  EXPECT_EQ(bda[2], 0x12);
  EXPECT_EQ(bda[3], 0x00);
}

TEST_F(Clock, ResetStopsTheFakeClockAtTheSettingsStart) {
  pc::config::Settings s;
  s.clockStart = 1234;
  pc::run::reset(s);
  EXPECT_EQ(pc::hw::tickCount(), 1234u);
  pc::run::reset();
  EXPECT_EQ(pc::hw::tickCount(), 0u);
}

TEST_F(Clock, DelaysMoveTheFakeClockByPcTimeWithoutLosingFractions) {
  pc::test::setTicks(0);
  pc::hw::delay(1000);
  EXPECT_EQ(pc::hw::tickCount(), 18u);
  pc::test::setTicks(0);
  for (int i = 0; i < 100; ++i) pc::hw::delay(100);  // 10 s in steps shorter than two ticks
  EXPECT_EQ(pc::hw::tickCount(), 182u);
  pc::test::setTicks(1573030);
  pc::hw::delay(1000);
  EXPECT_EQ(pc::hw::tickCount(), 8u);  // across midnight
}

TEST_F(Clock, ToneWaitsItsLength) {
  pc::test::setTicks(0);
  pc::console::tone(440, 5000);
  EXPECT_EQ(pc::hw::tickCount(), 91u);
  pc::console::tone(0, 5000);
  EXPECT_EQ(pc::hw::tickCount(), 182u);
}

TEST_F(Clock, ARateMakesHostTimeShorter) {
  EXPECT_EQ(pc::hw::core::hostNsFor(1'000'000'000, 1.0), 1'000'000'000);
  EXPECT_EQ(pc::hw::core::hostNsFor(1'000'000'000, 10.0), 100'000'000);
  EXPECT_EQ(pc::hw::core::hostNsFor(60'000'000'000, 60.0), 1'000'000'000);
}

// The host clock at x1000: a delay of a minute of PC time passes midnight from a start
// just before it. The lower bound is what the delay must have waited; the upper one is
// far above any scheduling delay.
TEST_F(Clock, RealClockWithStartAndRate) {
  pc::config::Settings s;
  s.clockStart = 1572900;
  s.clockRate = 1000;
  pc::run::reset(s);
  pc::test::useRealClock();
  std::uint32_t first = pc::hw::tickCount();
  EXPECT_GE(first, 1572900u);
  pc::hw::delay(60'000);  // 1092 ticks: 952 past midnight
  std::uint32_t after = pc::hw::tickCount();
  EXPECT_GE(after, 952u);
  EXPECT_LT(after, 1572900u);
}

// A read of the count answers from the host clock's latest reading, exactly as that moment
// shows it, across midnight at x1000; a program reading nothing but the count still sees it
// move on.
TEST_F(Clock, TheCountIsThatOfTheLatestReadingAndMovesOnByItself) {
  pc::config::Settings s;
  s.clockStart = pc::hw::TicksPerDay - 40;
  s.clockRate = 1000;
  pc::run::reset(s);
  pc::test::useRealClock();
  bool midnight = false;
  std::uint32_t before = pc::hw::tickCount();
  for (long i = 0; i < 50'000'000 && !midnight; ++i) {
    const std::int64_t host = pc::hw::monotonicNs();
    const std::uint32_t count = pc::hw::tickCount();
    ASSERT_EQ(count, pc::hw::core::ticksAt(pc::hw::core::pcUnwrappedAt(host))) << i;
    EXPECT_EQ(pc::hw::detail::lastHostNs, host) << "a read of its own";
    midnight = count < before;
    before = count;
  }
  EXPECT_TRUE(midnight);
  // Reads alone: the count moves on (a tick is 55 us of host time here).
  const std::uint32_t start = pc::hw::tickCount();
  std::uint32_t now = start;
  for (long i = 0; i < 100'000'000 && now == start; ++i) now = pc::hw::tickCount();
  EXPECT_NE(now, start);
}

// A read answered from the latest reading is not taken while a device's deadline is kept
// (the delivery point reads the clock) or a device replays a past moment.
TEST_F(Clock, TheCountReadsTheClockWhileADeadlineIsKeptOrAMomentReplayed) {
  pc::config::Settings s;
  s.clockRate = 1000;  // a tick is 55 us of host time
  pc::run::reset(s);
  pc::test::useRealClock();
  const auto countAt = [](std::int64_t host) {
    return pc::hw::core::ticksAt(pc::hw::core::pcUnwrappedAt(host));
  };
  pc::hw::tickCount();
  const std::int64_t read = pc::hw::detail::lastHostNs;
  pc::hw::core::noteDeviceDeadline(read + 10'000'000'000);
  timespec pause{0, 2'000'000};  // some 36 ticks, the clock not read meanwhile
  nanosleep(&pause, nullptr);
  const std::uint32_t count = pc::hw::tickCount();
  EXPECT_GT(pc::hw::detail::lastHostNs, read + 2'000'000);
  EXPECT_EQ(count, countAt(pc::hw::detail::lastHostNs));
  pc::run::reset(s);  // the deadline goes

  pc::test::useRealClock();
  pc::hw::tickCount();
  const std::int64_t past = pc::hw::detail::lastHostNs - 1'000'000;  // some 18 ticks back
  {
    pc::hw::ReplayClock replay(past);
    EXPECT_EQ(pc::hw::tickCount(), countAt(past));
  }
  EXPECT_EQ(pc::hw::tickCount(), countAt(pc::hw::detail::lastHostNs));
}

TEST_F(Clock, RealClockWithoutStartIsTheTimeOfDay) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  long secs = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  if (secs < 5 || secs > 86395) GTEST_SKIP() << "too close to midnight";
  pc::test::useRealClock();
  double expected = secs * 1573040.0 / 86400.0;
  EXPECT_NEAR(static_cast<double>(pc::hw::tickCount()), expected, 2 * 18.3);
}

}  // namespace
