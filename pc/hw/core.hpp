#pragma once
// Glue among the machine's core parts: CPU, memory, clock, idle and the host's signals.
// Not for the system's code; the floors above and the PC layer's tests use it to reach the
// pieces a real PC keeps out of sight (the clock arithmetic, a signal's arrival).
#include <atomic>
#include <cstdint>
#include <optional>

namespace pc {
struct IdleWatch;
}

namespace pc::core {

// ---- CPU (cpu.cpp) ----
void resetCpu();            // empty vectors, flag on, no interrupt source
void setFlag(bool on);      // the flag without a delivery point (the runner's own use)

// What a delivery point looks at besides the INTR line and the signals, kept up to date by
// the devices as their state changes. Times are monotonic host nanoseconds.
// The devices' timed work (pace, FIFO time-outs, the next received character): runs at a
// delivery point once a noted deadline is reached, and notes what is left.
void setTimedService(void (*service)(std::int64_t nowNs));
// The earliest deadline noted is kept until it is reached; only while one is kept does a
// delivery point read the clock.
void noteDeviceDeadline(std::int64_t ns);
// Upkeep of the host side (stale output, input a program polls for), looked at only by the
// delivery points that read the clock anyway.
void noteUpkeep(std::int64_t ns);
// A delivery point that already has the time (tick-count reads, idle).
void deliveryPointAt(std::int64_t nowNs);

// What the delivery points look at, in one place so that the common case, nothing due,
// is a few loads and compares where the point is (cpu.cpp keeps it).
struct DeliveryState {
  bool interruptFlag = true;
  bool intrLine = false;         // the interrupt controller has a request the CPU may take
  std::int64_t deviceDueNs = 0;  // the devices' earliest deadline noted (0: none)
  std::int64_t upkeepDueNs = 0;  // the host side's earliest upkeep noted (0: none)
  std::int64_t nextDueNs = INT64_MAX;  // the earlier of the two (none: INT64_MAX)
};
extern DeliveryState delivery;
extern std::atomic<bool> signalPending;
void deliverDue(std::int64_t nowNs);  // nowNs 0: not read yet
// The interrupt requests alone, while the flag is on: a device replaying what came due
// while the program slept runs the services between its events.
void deliverInterrupts();
// deliveryPoint() and deliveryPointAt() without a call when nothing is due.
inline void quickDeliveryPoint() {
  if (!delivery.interruptFlag) return;
  if (!delivery.intrLine && delivery.deviceDueNs == 0 && !signalPending.load(std::memory_order_relaxed))
    return;
  deliverDue(0);
}
inline void quickDeliveryPointAt(std::int64_t nowNs) {
  if (!delivery.interruptFlag) return;
  if (!delivery.intrLine && nowNs < delivery.nextDueNs && !signalPending.load(std::memory_order_relaxed))
    return;
  deliverDue(nowNs);
}

// ---- memory (memory.cpp) ----
void resetMemory();         // all zero (the BIOS services then write their ROM bytes)

// ---- clock (clock.cpp) ----
constexpr std::int64_t DayNs = 86'400'000'000'000;  // one day of PC time
constexpr std::int64_t TickNs = DayNs / 1'573'040;   // about 54.9 ms
std::uint32_t ticksAt(std::int64_t pcNs);   // the count at a PC time of day (ns after midnight)
std::int64_t pcNsOfTicks(std::uint32_t ticks);  // the first PC time showing that count
// From the host's clock, starting at `start` (unset: the local time of day), at `rate`.
void useRealClock(std::optional<std::uint32_t> start, double rate);
void useFakeClock(std::uint32_t ticks);
void advanceFakeClock(std::int64_t pcNs);
void advanceFakeClockTicks(std::uint32_t ticks);  // to the first moment of that count on
void advanceFakeClockTicks(std::uint32_t ticks);  // to the first moment of that count on
void setClockRate(double rate);
bool fakeClock();
double clockRate();
// Virtual time (tests): the monotonic clock is a counter too, and idle, instead of
// blocking, moves it and the fake PC clock on by the wait it would have made (the PC
// clock at `rate`). Input ready on a descriptor still ends a wait at once.
void useVirtualTime(std::int64_t hostNs, double rate);
bool virtualTime();
void advanceVirtualTime(std::int64_t hostNs);
void endVirtualTime();
// PC time at a moment of the monotonic clock, counted on across midnights (ns).
std::int64_t pcUnwrappedAt(std::int64_t hostNs);
std::int64_t nextTickPcNs(std::int64_t pcNs);  // when the count next moves on
// The earliest moment the program said it must look again (lookAgainAt), as PC time
// counted on across midnights; 0 none, 1 already reached. idle takes it and clears it.
std::int64_t takeLookHint();
std::int64_t hostNsFor(std::int64_t pcNs, double rate);  // host time a span of PC time takes

// ---- idle (idle.cpp) ----
// One wait as idle() makes it, ending no later than deadlineNs of the monotonic clock
// (0: one tick of PC time).
void idleUntil(std::int64_t deadlineNs);
// A line read input outside idle's own wait (a pull at a register read or a delivery
// point): the program may have looked for it before it came, so the next wait must not
// block on descriptors that no longer show it.
void inputArrived();
// The console's keys, watched first in every wait: its descriptor, its deadline (a lone
// Esc), its flush before blocking, and its service afterwards (revents 0: found quiet).
void setConsoleWatch(IdleWatch* watch);

// ---- the host's signals (signals.cpp) ----
// signalPending (above): set by a handler; acted on at a delivery point, which calls the
// runner's service for it while the flag is on.
void onSignal(int signo);                     // what the handler does (async-signal-safe)
void setSignalService(void (*service)());     // the runner's: acts on what is pending
void serviceSignals();                        // a delivery point's call of that service
// What is pending, taken by the runner's service. A stop also comes from the console's
// keys ending on a call without a line.
struct PendingRequests {
  std::atomic<bool> hangup{false};
  std::atomic<bool> terminate{false};
  std::atomic<bool> inputEnd{false};
  std::atomic<bool> dump{false};
};
extern PendingRequests pending;
void requestInputEnd();       // the program ends at the next delivery point, as on SIGTERM
void clearPending();          // nothing pending (a fresh PC)
int signalHolds();            // SignalHolds alive (signals.hpp)

}  // namespace pc::core
