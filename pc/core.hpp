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
bool fakeClock();
double clockRate();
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
extern std::atomic<bool> signalPending;   // set by a handler; acted on at a delivery point
void onSignal(int signo);                 // what the handler does (async-signal-safe)
void serviceSignals();                    // deliveryPoint() calls it while the flag is on

}  // namespace pc::core
