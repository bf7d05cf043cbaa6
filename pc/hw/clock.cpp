// The BIOS clock: the tick count from the host's clock (or a fake one in tests) and
// delays.
#include "pc/hw/clock.hpp"

#include <ctime>

#include "pc/hw/clock_control.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/signals.hpp"

namespace pc::hw {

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
  // The latest tick-count read as a count of ticks since the first midnight, and the span
  // of host time that shows the same count (real clock), so a read within it is a compare.
  std::int64_t lastTicks = 0;
  std::int64_t lastDayTicks = 0;  // lastTicks at that day's midnight
  std::uint32_t lastCount = 0;    // lastTicks as the BIOS shows it
  std::int64_t sameFromHostNs = 0, sameUntilHostNs = 0;
  // The host clock's reading the count was last worked out for (-1 none, and with the fake
  // or virtual clock), and the reads of the count answered from it since.
  std::int64_t countHostNs = -1;
  int readsOnReading = 0;
  // countHostNs while a read may answer from it without more ado: -1 while a virtual clock
  // runs or a device's deadline is kept, when every read goes the full way.
  std::int64_t quickHostNs = -1;
  // The earliest count lookAgainAt named since the last wait (0 none), or reached.
  std::int64_t lookHintTicks = 0;
  bool lookHintReached = false;
  std::uint32_t looksTaken = 0;   // waits (and new clocks) that took or dropped them
  std::int64_t heldAtHostNs = 0;  // holdClock's moment (real clock), 0 when not held
};
Clock clock;

void setCountHost(std::int64_t hostNs) {
  clock.countHostNs = hostNs;
  core::recheckCountReading();
}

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

// The first PC time showing a count within a day (or the one after: TicksPerDay and up).
std::int64_t pcNsOfTickCount(std::int64_t ticks) {
  return (ticks * TickDen + TickNum - 1) / TickNum;
}

// The same for a count of ticks since the first midnight.
std::int64_t pcNsOfTicksSinceStart(std::int64_t ticks) {
  return ticks / TicksPerDay * core::DayNs + pcNsOfTickCount(ticks % TicksPerDay);
}

std::int64_t ticksSinceStartAt(std::int64_t pcNs) {
  return pcNs / core::DayNs * TicksPerDay + core::ticksAt(pcNs);
}

// The first host moment whose PC time is at least pcNs (real clock).
std::int64_t hostNsOfPc(std::int64_t pcNs) {
  const double span = static_cast<double>(pcNs - clock.basePcNs) / clock.rate;
  std::int64_t host = clock.baseHostNs + static_cast<std::int64_t>(span);
  while (pcAt(host) < pcNs) ++host;
  while (pcAt(host - 1) >= pcNs) --host;
  return host;
}

void storeTickCount(std::uint32_t ticks) {
  std::uint8_t* bda = linear(0x40, 0x6C);
  for (int i = 0; i < 4; ++i) bda[i] = static_cast<std::uint8_t>(ticks >> (8 * i));
}

void setLastTicks(std::int64_t ticks) {
  clock.lastTicks = ticks;
  clock.lastCount = static_cast<std::uint32_t>(ticks % TicksPerDay);
  clock.lastDayTicks = ticks - clock.lastCount;
}

// The count read now, into the BIOS data area, with the span of host time that keeps it
// (real clock).
void readTicks(std::int64_t host) {
  setLastTicks(ticksSinceStartAt(pcAt(host)));
  storeTickCount(clock.lastCount);
  if (clock.fake) return;
  clock.sameFromHostNs = hostNsOfPc(pcNsOfTicksSinceStart(clock.lastTicks));
  clock.sameUntilHostNs = hostNsOfPc(pcNsOfTicksSinceStart(clock.lastTicks + 1));
}

std::int64_t localTimeOfDayNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  std::int64_t secs = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return wrapDay(secs * 1'000'000'000 + now.tv_nsec);
}

// The count is that of the host clock's latest reading, which every wake-up, every delivery
// with a device's deadline kept and the line's upkeep make anyway: reads of the count in
// between answer from it without reading the clock again. Every ReadsPerReading-th read
// reads the clock itself, so that a program reading nothing but the count sees it move on.
constexpr int ReadsPerReading = 16;

// The read in full: the reading to use, the delivery point, the count. Kept out of line, so
// that the read below is small enough to be taken into its callers.
[[gnu::noinline]] std::uint32_t readCount() {
  std::int64_t host = detail::lastHostNs;
  // With a device's deadline kept, the delivery point reads the clock anyway.
  if (host == 0 || detail::virtualClock.on || core::delivery.deviceDueNs != 0 ||
      (host == clock.countHostNs && clock.readsOnReading + 1 >= ReadsPerReading))
    host = monotonicNs();
  core::quickDeliveryPointAt(host);
  // Within the same count the BIOS data area already holds it.
  if (clock.fake || host < clock.sameFromHostNs || host >= clock.sameUntilHostNs) readTicks(host);
  const bool real = !clock.fake && !detail::virtualClock.on;
  setCountHost(real ? host : -1);
  clock.readsOnReading = 0;
  return clock.lastCount;
}

}  // namespace

// A read from the reading the count was last worked out for needs only the delivery point.
std::uint32_t tickCount() {
  const std::int64_t host = detail::lastHostNs;
  if (host != clock.quickHostNs || ++clock.readsOnReading >= ReadsPerReading) return readCount();
  core::quickDeliveryPointAt(host);
  return clock.lastCount;
}

void lookAgainAt(std::uint32_t ticks) {
  const std::int64_t at = clock.lastDayTicks + ticks;
  if (at <= clock.lastTicks) {
    clock.lookHintReached = true;
  } else if (clock.lookHintTicks == 0 || at < clock.lookHintTicks) {
    clock.lookHintTicks = at;
  }
}

std::uint32_t looksTaken() { return clock.looksTaken; }

void delay(std::uint32_t ms) {
  std::int64_t span = static_cast<std::int64_t>(ms) * 1'000'000;
  if (clock.fake) {
    if (core::virtualTime()) {
      core::advanceVirtualTime(core::hostNsFor(span, clock.rate));
    } else {
      clock.fakePcNs += span;
      ++clock.looksTaken;  // the count's day may have moved
    }
    idle();  // input is still taken in; the fake clock's idle does not block
    return;
  }
  std::int64_t deadline = monotonicNs() + core::hostNsFor(span, clock.rate);
  do {
    core::idleUntil(deadline);
  } while (monotonicNs() < deadline);
}

namespace core {

void recheckCountReading() {
  clock.quickHostNs = detail::virtualClock.on || delivery.deviceDueNs != 0 ? -1 : clock.countHostNs;
}

std::uint32_t ticksAt(std::int64_t pcNs) {
  return static_cast<std::uint32_t>(wrapDay(pcNs) * TickNum / TickDen);
}

std::int64_t pcNsOfTicks(std::uint32_t ticks) { return pcNsOfTickCount(ticks % TicksPerDay); }

std::int64_t pcUnwrappedAt(std::int64_t hostNs) { return pcAt(hostNs); }

std::int64_t nextTickPcNs(std::int64_t pcNs) {
  return pcNsOfTicksSinceStart(ticksSinceStartAt(pcNs) + 1);
}

std::int64_t takeLookHint() {
  std::int64_t hint = 0;
  if (clock.lookHintReached) {
    hint = 1;
  } else if (clock.lookHintTicks != 0) {
    hint = pcNsOfTicksSinceStart(clock.lookHintTicks);
  }
  clock.lookHintTicks = 0;
  clock.lookHintReached = false;
  ++clock.looksTaken;
  return hint;
}

std::int64_t hostNsFor(std::int64_t pcNs, double rate) {
  return static_cast<std::int64_t>(static_cast<double>(pcNs) / rate);
}

void useRealClock(std::optional<std::uint32_t> start, double rate) {
  clock.fake = false;
  clock.rate = rate > 0 ? rate : 1.0;
  clock.basePcNs = start ? pcNsOfTicks(*start) : localTimeOfDayNs();
  clock.baseHostNs = monotonicNs();
  setCountHost(-1);
  clock.heldAtHostNs = 0;
  readTicks(clock.baseHostNs);
  clock.lookHintTicks = 0;
  clock.lookHintReached = false;
  ++clock.looksTaken;
}

void useFakeClock(std::uint32_t ticks) {
  clock.fake = true;
  setCountHost(-1);
  clock.heldAtHostNs = 0;
  clock.fakePcNs = pcNsOfTicks(ticks);
  setLastTicks(ticks % TicksPerDay);
  clock.lookHintTicks = 0;
  clock.lookHintReached = false;
  ++clock.looksTaken;
}

void advanceFakeClock(std::int64_t pcNs) {
  if (clock.fake) clock.fakePcNs += pcNs;
  ++clock.looksTaken;  // the count's day may have moved
  setCountHost(-1);
}

void advanceFakeClockTicks(std::uint32_t ticks) {
  // To the first moment of the count that many ticks on, past midnight if it comes.
  const std::int64_t now = clock.fake ? clock.fakePcNs : pcAt(monotonicNs());
  clock.fake = true;
  setCountHost(-1);
  ++clock.looksTaken;
  clock.fakePcNs = now - wrapDay(now) + pcNsOfTickCount(std::int64_t{ticksAt(now)} + ticks);
}

bool fakeClock() { return clock.fake; }

void setClockRate(double rate) {
  clock.rate = rate > 0 ? rate : 1.0;
  clock.sameFromHostNs = clock.sameUntilHostNs = 0;
  setCountHost(-1);
  ++clock.looksTaken;
}

double clockRate() { return clock.rate; }

void holdClock() {
  if (!clock.fake && clock.heldAtHostNs == 0) clock.heldAtHostNs = monotonicNs();
}

void releaseClock() {
  if (clock.heldAtHostNs == 0) return;
  // The PC time at a host moment moves on by the time held: the count read next is the
  // one it stood at.
  clock.baseHostNs += monotonicNs() - clock.heldAtHostNs;
  clock.heldAtHostNs = 0;
  clock.sameFromHostNs = clock.sameUntilHostNs = 0;
  setCountHost(-1);
}

}  // namespace core

}  // namespace pc::hw
