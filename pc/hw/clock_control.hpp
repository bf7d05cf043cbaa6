#pragma once
// The BIOS clock's control, for the machine: real, fake or virtual time, the rate, and the
// conversions between ticks and PC time.
#include <cstdint>
#include <optional>

namespace pc::hw::core {

constexpr std::int64_t DayNs = 86'400'000'000'000;  // one day of PC time
constexpr std::int64_t TickNs = DayNs / 1'573'040;  // about 54.9 ms
std::uint32_t ticksAt(std::int64_t pcNs);       // the count at a PC time of day (ns after midnight)
std::int64_t pcNsOfTicks(std::uint32_t ticks);  // the first PC time showing that count
// From the host's clock, starting at `start` (unset: the local time of day), at `rate`.
void useRealClock(std::optional<std::uint32_t> start, double rate);
void useFakeClock(std::uint32_t ticks);
void advanceFakeClock(std::int64_t pcNs);
void advanceFakeClockTicks(std::uint32_t ticks);  // to the first moment of that count on
void setClockRate(double rate);
// The PC's time stands from holdClock until releaseClock (a line waiting for its caller):
// the count then runs on from where it stood, as if the wait had taken no time.
void holdClock();
void releaseClock();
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
// A virtual clock or a device's deadline came or went: whether a read of the tick count may
// answer from the latest reading at once is worked out again.
void recheckCountReading();

}  // namespace pc::hw::core
