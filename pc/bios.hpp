#pragma once
// BIOS time and machine identity.
#include <cstdint>

namespace pc {

constexpr std::uint32_t TicksPerDay = 1573040;  // 0x1800B0; the count goes back to 0 at midnight

// The BIOS tick count at 0040:006C, from the host's clock (DOORPC_CLOCK start and rate).
// A delivery point.
std::uint32_t tickCount();

// Waits ms milliseconds of PC time (scaled by the clock rate), idling meanwhile.
void delay(std::uint32_t ms);

// The speaker: a tone of hz for ms milliseconds (the host terminal's bell).
void tone(std::uint16_t hz, std::uint32_t ms);

}  // namespace pc
