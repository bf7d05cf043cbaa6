#pragma once
// Glue among the machine's core parts: CPU, memory, clock, DOS and BIOS services, idle and
// the program runner. Not for the system's code; tests of the PC layer use it to reach
// the pieces a real PC keeps out of sight (the clock arithmetic, a signal's arrival).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/settings.hpp"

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

// ---- services installed at boot (services_*.cpp) ----
void installDosServices();   // 21h
void installBiosServices();  // 10h, 11h, 14h, 15h
void installIdleServices();  // 28h, 2Fh

// ---- command line (params.cpp) ----
void setParams(std::vector<std::string> argv);  // argv[0] is the program name

// ---- exit chain (exit_chain.cpp) ----
void resetExitChain();
void setExitCode(int code);
void runExitChain();   // takes exitProc() until it stays empty; halts inside go on
bool halting();        // the exit chain is running

// ---- settings (settings.cpp) ----
void setSettings(const Settings& s);

// ---- clock (clock.cpp) ----
constexpr std::int64_t DayNs = 86'400'000'000'000;  // one day of PC time
constexpr std::int64_t TickNs = DayNs / 1'573'040;   // about 54.9 ms
std::uint32_t ticksAt(std::int64_t pcNs);   // the count at a PC time of day (ns after midnight)
std::int64_t pcNsOfTicks(std::uint32_t ticks);  // the first PC time showing that count
void useRealClock(const Settings& s);  // from the host's clock with the settings' start and rate
void useFakeClock(std::uint32_t ticks);
void advanceFakeClock(std::int64_t pcNs);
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

// ---- signals and the runner (machine.cpp) ----
// signalPending (above): set by a handler; acted on at a delivery point.
void onSignal(int signo);                 // what the handler does (async-signal-safe)
void serviceSignals();                    // deliveryPoint() calls it while the flag is on
bool stopRequested();                     // a SIGHUP, SIGTERM or SIGINT not yet acted on

}  // namespace pc::core
