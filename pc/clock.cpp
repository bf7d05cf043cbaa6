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

// PC time is nanoseconds after the PC's first midnight, counted on across the midnights
// since; the tick count is derived from the time of day. The host clock moves it at
// `rate`; the fake clock moves only when told (setTicks, advanceTicks, virtual time) and
// by delays, which then take no host time at all.
struct Clock {
  bool fake = true;
  std::int64_t fakePcNs = 0;
  std::int64_t basePcNs = 0;    // PC time at baseHostNs
  std::int64_t baseHostNs = 0;  // monotonic
  double rate = 1.0;
  std::int64_t lastReadPcNs = 0;  // at the latest tick-count read
  std::int64_t lookHintPcNs = 0;  // earliest lookAgainAt since the last wait; 1 reached
};
Clock clock;

// 1573040 ticks per 86400 s, reduced by 80: ticks = ns * 19663 / 1.08e12.
constexpr std::int64_t TickNum = 19663;
constexpr std::int64_t TickDen = 1'080'000'000'000;

std::int64_t wrapDay(std::int64_t ns) {
  ns %= core::DayNs;
  return ns < 0 ? ns + core::DayNs : ns;
}

std::int64_t pcAt(std::int64_t hostNs) {
  if (clock.fake) return clock.fakePcNs;
  const double elapsed = static_cast<double>(hostNs - clock.baseHostNs) * clock.rate;
  return clock.basePcNs + static_cast<std::int64_t>(elapsed);
}

// The first PC time showing a count; counts past a day fall after midnight.
std::int64_t pcNsOfTickCount(std::int64_t ticks) { return (ticks * TickDen + TickNum - 1) / TickNum; }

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

// One clock read serves the delivery point and the count.
std::uint32_t tickCount() {
  const std::int64_t host = monotonicNs();
  core::deliveryPointAt(host);
  clock.lastReadPcNs = pcAt(host);
  const std::uint32_t ticks = core::ticksAt(clock.lastReadPcNs);
  storeTickCount(ticks);
  return ticks;
}

void lookAgainAt(std::uint32_t ticks) {
  const std::int64_t last = clock.lastReadPcNs;
  std::int64_t at = last - wrapDay(last) + pcNsOfTickCount(ticks);
  if (at <= last) at = 1;  // reached
  if (clock.lookHintPcNs == 0 || at < clock.lookHintPcNs) clock.lookHintPcNs = at;
}

void delay(std::uint32_t ms) {
  std::int64_t span = static_cast<std::int64_t>(ms) * 1'000'000;
  if (clock.fake) {
    if (core::virtualTime()) {
      core::advanceVirtualTime(core::hostNsFor(span, clock.rate));
    } else {
      clock.fakePcNs += span;
    }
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

std::int64_t pcNsOfTicks(std::uint32_t ticks) { return pcNsOfTickCount(ticks % TicksPerDay); }

std::int64_t pcUnwrappedAt(std::int64_t hostNs) { return pcAt(hostNs); }

std::int64_t takeLookHint() {
  const std::int64_t hint = clock.lookHintPcNs;
  clock.lookHintPcNs = 0;
  return hint;
}

std::int64_t hostNsFor(std::int64_t pcNs, double rate) {
  return static_cast<std::int64_t>(static_cast<double>(pcNs) / rate);
}

void useRealClock(const Settings& s) {
  clock.fake = false;
  clock.rate = s.clockRate > 0 ? s.clockRate : 1.0;
  clock.basePcNs = s.clockStart ? pcNsOfTicks(*s.clockStart) : localTimeOfDayNs();
  clock.baseHostNs = monotonicNs();
  clock.lastReadPcNs = clock.basePcNs;
  clock.lookHintPcNs = 0;
}

void useFakeClock(std::uint32_t ticks) {
  clock.fake = true;
  clock.fakePcNs = pcNsOfTicks(ticks);
  clock.lastReadPcNs = clock.fakePcNs;
  clock.lookHintPcNs = 0;
}

void advanceFakeClock(std::int64_t pcNs) {
  if (clock.fake) clock.fakePcNs += pcNs;
}

bool fakeClock() { return clock.fake; }

void setClockRate(double rate) { clock.rate = rate > 0 ? rate : 1.0; }

double clockRate() { return clock.rate; }

}  // namespace core

namespace test {

void setTicks(std::uint32_t ticks) { core::useFakeClock(ticks); }

void advanceTicks(std::uint32_t ticks) {
  // To the first moment of the count that many ticks on, past midnight if it comes.
  const std::int64_t now = clock.fake ? clock.fakePcNs : pcAt(monotonicNs());
  clock.fake = true;
  clock.fakePcNs = now - wrapDay(now) + pcNsOfTickCount(std::int64_t{core::ticksAt(now)} + ticks);
}

void useRealClock() { core::useRealClock(settings()); }

}  // namespace test

}  // namespace pc
