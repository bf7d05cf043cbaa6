#pragma once
// The PC's first megabyte, for the few addresses the system reads: the BIOS data area
// (tick count at 0040:006C), the model byte at F000:FFFE, the configuration table that
// int 15h C0h points at.
#include <cstdint>

namespace pc::hw {

std::uint8_t peekb(std::uint16_t seg, std::uint16_t off);
std::uint16_t peekw(std::uint16_t seg, std::uint16_t off);
std::uint32_t peekl(std::uint16_t seg, std::uint16_t off);  // 0040:006C reads the clock
void pokeb(std::uint16_t seg, std::uint16_t off, std::uint8_t value);
std::uint8_t* linear(std::uint16_t seg, std::uint16_t off);  // host pointer to the byte

}  // namespace pc::hw
