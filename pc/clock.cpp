// The BIOS clock: the tick count from the host's clock (or a fake one in tests), delays
// and the speaker.
#include <ctime>

#include "pc/bios.hpp"
#include "pc/core.hpp"
#include "pc/cpu.hpp"
#include "pc/idle.hpp"
#include "pc/internal.hpp"
#include "pc/machine.hpp"
#include "pc/memory.hpp"

namespace pc {

namespace {

// PC time is nanoseconds after the PC's midnight; the tick count is derived from it.
// The host clock moves it at `rate`; the fake clock moves only when told (setTicks,
// advanceTicks) and by delays, which then take no host time at all.
struct Clock {
  bool fake = true;
  std::int64_t fakePcNs = 0;
  std::int64_t basePcNs = 0;    // PC time at baseHostNs
  std::int64_t baseHostNs = 0;  // monotonic
  double rate = 1.0;
};
Clock clock;

// 1573040 ticks per 86400 s, reduced by 80: ticks = ns * 19663 / 1.08e12.
constexpr std::int64_t TickNum = 19663;
constexpr std::int64_t TickDen = 1'080'000'000'000;

std::int64_t wrapDay(std::int64_t ns) {
  ns %= core::DayNs;
  return ns < 0 ? ns + core::DayNs : ns;
}

std::int64_t pcNow() {
  if (clock.fake) return clock.fakePcNs;
  double elapsed = static_cast<double>(monotonicNs() - clock.baseHostNs) * clock.rate;
  return wrapDay(clock.basePcNs + static_cast<std::int64_t>(elapsed));
}

std::int64_t localTimeOfDayNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  std::int64_t secs = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return wrapDay(secs * 1'000'000'000 + now.tv_nsec);
}

void storeTickCount(std::uint32_t ticks) {
  std::uint8_t* bda = linear(0x40, 0x6C);
  for (int i = 0; i < 4; ++i) bda[i] = static_cast<std::uint8_t>(ticks >> (8 * i));
}

}  // namespace

std::uint32_t tickCount() {
  deliveryPoint();
  std::uint32_t ticks = core::ticksAt(pcNow());
  storeTickCount(ticks);
  return ticks;
}

void delay(std::uint32_t ms) {
  std::int64_t span = static_cast<std::int64_t>(ms) * 1'000'000;
  if (clock.fake) {
    clock.fakePcNs = wrapDay(clock.fakePcNs + span);
    idle();  // input is still taken in; the fake clock's idle does not block
    return;
  }
  std::int64_t deadline = monotonicNs() + core::hostNsFor(span, clock.rate);
  do {
    core::idleUntil(deadline);
  } while (monotonicNs() < deadline);
}

void tone(std::uint16_t hz, std::uint32_t ms) {
  if (hz != 0) detail::consoleBell();
  delay(ms);
}

namespace core {

std::uint32_t ticksAt(std::int64_t pcNs) {
  return static_cast<std::uint32_t>(wrapDay(pcNs) * TickNum / TickDen);
}

std::int64_t pcNsOfTicks(std::uint32_t ticks) {
  std::int64_t t = ticks % TicksPerDay;
  return (t * TickDen + TickNum - 1) / TickNum;
}

std::int64_t hostNsFor(std::int64_t pcNs, double rate) {
  return static_cast<std::int64_t>(static_cast<double>(pcNs) / rate);
}

void useRealClock(const Settings& s) {
  clock.fake = false;
  clock.rate = s.clockRate > 0 ? s.clockRate : 1.0;
  clock.basePcNs = s.clockStart ? pcNsOfTicks(*s.clockStart) : localTimeOfDayNs();
  clock.baseHostNs = monotonicNs();
}

void useFakeClock(std::uint32_t ticks) {
  clock.fake = true;
  clock.fakePcNs = pcNsOfTicks(ticks);
}

bool fakeClock() { return clock.fake; }

double clockRate() { return clock.rate; }

}  // namespace core

namespace test {

void setTicks(std::uint32_t ticks) { core::useFakeClock(ticks); }

void advanceTicks(std::uint32_t ticks) {
  std::uint32_t now = core::ticksAt(pcNow());
  core::useFakeClock(static_cast<std::uint32_t>((std::uint64_t{now} + ticks) % TicksPerDay));
}

void useRealClock() { core::useRealClock(settings()); }

}  // namespace test

}  // namespace pc
