#pragma once
// The I/O bus: IN and OUT on byte ports. A port with no device reads 0xFF and ignores
// writes. Every access is a delivery point.
#include <cstdint>

namespace pc::hw {

std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);

}  // namespace pc::hw
