#pragma once
// BIOS time.
#include <cstdint>
#include <optional>

namespace pc::hw {

constexpr std::uint32_t TicksPerDay = 1573040;  // 0x1800B0; the count goes back to 0 at midnight

// The BIOS tick count at 0040:006C, from the host's clock (DOORPC_CLOCK start and rate).
// A delivery point.
std::uint32_t tickCount();

// The program's answer (a timer's, its clock's text) can change when the count reaches
// `ticks` (a count past TicksPerDay is one after midnight): the next idle wait need not
// sleep past that moment. A count already reached makes the next wait return at once.
// Hints are collected between waits; a wait with none sleeps one tick at most.
void lookAgainAt(std::uint32_t ticks);
// Changes each time a wait takes the looks said so far (or a new clock drops them): until it
// changes, a look said again is one already said.
std::uint32_t looksTaken();

// Waits ms milliseconds of PC time (scaled by the clock rate), idling meanwhile.
void delay(std::uint32_t ms);

}  // namespace pc::hw
