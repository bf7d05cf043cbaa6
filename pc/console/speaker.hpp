#pragma once
// The PC's speaker.
#include <cstdint>

namespace pc::console {

// A tone of hz for ms milliseconds: the host terminal's bell, then the delay.
void tone(std::uint16_t hz, std::uint32_t ms);

}  // namespace pc::console
