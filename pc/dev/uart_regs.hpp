#pragma once
// The 8250-family UART's registers and bits (8250B, 16450, 16550, 16550A), as the data
// sheets name them: offsets from the base address, then one namespace of bits per register.
#include <cstdint>

namespace pc::dev {

namespace uart {
constexpr std::uint16_t RBR = 0, THR = 0, DLL = 0;  // DLL while LCR's DLAB is set
constexpr std::uint16_t IER = 1, DLM = 1;           // DLM while LCR's DLAB is set
constexpr std::uint16_t IIR = 2, FCR = 2;           // IIR read, FCR written
constexpr std::uint16_t LCR = 3;
constexpr std::uint16_t MCR = 4;
constexpr std::uint16_t LSR = 5;
constexpr std::uint16_t MSR = 6;
constexpr std::uint16_t SCR = 7;
constexpr std::uint16_t COUNT = 8;
constexpr std::uint32_t CLOCK_RATE = 115200;  // bits per second at divisor 1
constexpr int FIFO_SIZE = 16;
}  // namespace uart

namespace ier {
constexpr std::uint8_t ERBFI = 0x01;  // received data available (and time-out)
constexpr std::uint8_t ETBEI = 0x02;  // transmitter holding register empty
constexpr std::uint8_t ELSI = 0x04;   // receiver line status
constexpr std::uint8_t EDSSI = 0x08;  // modem status
constexpr std::uint8_t MASK = 0x0F;
constexpr std::uint8_t UNUSED = 0xF0;  // read 0 on every chip of the family
}  // namespace ier

namespace iir {
constexpr std::uint8_t NO_INT = 0x01;
constexpr std::uint8_t ID_MASK = 0x0E;  // bits 3..1: the interrupt's identification
constexpr std::uint8_t MSI = 0x00;
constexpr std::uint8_t THRI = 0x02;
constexpr std::uint8_t RDI = 0x04;
constexpr std::uint8_t RLSI = 0x06;
constexpr std::uint8_t CTI = 0x0C;
constexpr std::uint8_t UNUSED = 0x30;       // read 0 on every chip of the family
constexpr std::uint8_t FIFO_MASK = 0xC0;    // bits 7..6: the FIFO's state
constexpr std::uint8_t FIFO_16550 = 0x80;   // FIFO enabled on the 16550 (not working)
constexpr std::uint8_t FIFO_16550A = 0xC0;  // FIFO enabled and working
}  // namespace iir

namespace fcr {
constexpr std::uint8_t ENABLE = 0x01;
constexpr std::uint8_t RX_RESET = 0x02;
constexpr std::uint8_t TX_RESET = 0x04;
constexpr std::uint8_t DMA = 0x08;
constexpr std::uint8_t TRIGGER_MASK = 0xC0;  // receive trigger level:
constexpr std::uint8_t TRIGGER_1 = 0x00;
constexpr std::uint8_t TRIGGER_4 = 0x40;
constexpr std::uint8_t TRIGGER_8 = 0x80;
constexpr std::uint8_t TRIGGER_14 = 0xC0;
}  // namespace fcr

namespace lcr {
constexpr std::uint8_t WLS_MASK = 0x03;  // data bits - 5
constexpr std::uint8_t STB = 0x04;       // two stop bits (1.5 with five data bits)
constexpr std::uint8_t PEN = 0x08;       // parity bit
constexpr std::uint8_t EPS = 0x10;       // even parity
constexpr std::uint8_t STICK = 0x20;     // stick parity: the parity bit is fixed
constexpr std::uint8_t BREAK = 0x40;
constexpr std::uint8_t DLAB = 0x80;  // divisor latch access
}  // namespace lcr

namespace mcr {
constexpr std::uint8_t DTR = 0x01;
constexpr std::uint8_t RTS = 0x02;
constexpr std::uint8_t OUT1 = 0x04;
constexpr std::uint8_t OUT2 = 0x08;  // gates the interrupt output onto the IRQ line
constexpr std::uint8_t LOOP = 0x10;
constexpr std::uint8_t MASK = 0x1F;
constexpr std::uint8_t UNUSED = 0xE0;  // read 0 on every chip of the family
}  // namespace mcr

namespace lsr {
constexpr std::uint8_t DR = 0x01;
constexpr std::uint8_t OE = 0x02;
constexpr std::uint8_t PE = 0x04;
constexpr std::uint8_t FE = 0x08;
constexpr std::uint8_t BI = 0x10;
constexpr std::uint8_t THRE = 0x20;
constexpr std::uint8_t TEMT = 0x40;
constexpr std::uint8_t FIFO_ERROR = 0x80;
constexpr std::uint8_t RLS_BITS = OE | PE | FE | BI;  // any of them raises a line status interrupt
}  // namespace lsr

namespace msr {
constexpr std::uint8_t DCTS = 0x01;
constexpr std::uint8_t DDSR = 0x02;
constexpr std::uint8_t TERI = 0x04;  // RI went from on to off
constexpr std::uint8_t DDCD = 0x08;
constexpr std::uint8_t CTS = 0x10;
constexpr std::uint8_t DSR = 0x20;
constexpr std::uint8_t RI = 0x40;
constexpr std::uint8_t DCD = 0x80;
constexpr std::uint8_t DELTAS = 0x0F;
}  // namespace msr

}  // namespace pc::dev
