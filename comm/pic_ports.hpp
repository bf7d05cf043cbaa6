#pragma once
// The AT's two 8259 interrupt controllers as the UART driver programs them.
#include <cstdint>

namespace pic {
constexpr std::uint16_t MasterCmd = 0x20, MasterMask = 0x21, SlaveCmd = 0xA0, SlaveMask = 0xA1;
constexpr std::uint8_t EOI = 0x20;
constexpr std::uint8_t Cascade = 0x04;  // master input of the slave, IRQ 2
}  // namespace pic
