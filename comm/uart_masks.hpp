#pragma once
// The UART driver's own masks, made of the chip's bits (pc/dev/uart_regs.hpp).
#include <cstdint>

#include "pc/dev.hpp"

namespace uartmask {
// The LSR errors the driver reports as a line error; a break is not one.
constexpr std::uint8_t LineErrors = pc::dev::lsr::OE | pc::dev::lsr::PE | pc::dev::lsr::FE;
// The IIR bits the interrupt service tells its causes by: a character time-out (0x0C)
// reads as received data.
constexpr std::uint8_t IsrCause = 0x06;
// The interrupts enabled while the port is open (0x0D); THRE only while sending (0x0F).
constexpr std::uint8_t IerNormal = pc::dev::ier::ERBFI | pc::dev::ier::ELSI | pc::dev::ier::EDSSI;
constexpr std::uint8_t IerSending = IerNormal | pc::dev::ier::ETBEI;
}  // namespace uartmask
