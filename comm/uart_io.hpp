/*
 * Adds a register offset to the port's BaseAddr, cut to 16 bits, to read or write one byte there.
 */
#pragma once
// Register access of an open UART port.
#include <cstdint>

#include "comm/com_port.hpp"
#include "pc/hw.hpp"

inline std::uint8_t uartIn(const ComPort* P, std::uint16_t offset) {
  return pc::hw::inb(static_cast<std::uint16_t>(P->BaseAddr + offset));
}
inline void uartOut(const ComPort* P, std::uint16_t offset, std::uint8_t value) {
  pc::hw::outb(static_cast<std::uint16_t>(P->BaseAddr + offset), value);
}
