#pragma once
// 8250-family register offsets and bits, and the 8259 ports, as the data sheets name them.
#include <cstdint>

namespace reg {
constexpr std::uint16_t RBR = 0, THR = 0, DLL = 0;
constexpr std::uint16_t IER = 1, DLM = 1;
constexpr std::uint16_t IIR = 2, FCR = 2;
constexpr std::uint16_t LCR = 3;
constexpr std::uint16_t MCR = 4;
constexpr std::uint16_t LSR = 5;
constexpr std::uint16_t MSR = 6;
constexpr std::uint16_t SCR = 7;
}  // namespace reg

namespace lcr {
constexpr std::uint8_t WordLength = 0x03;  // data bits less 5
constexpr std::uint8_t TwoStop = 0x04, ParityOn = 0x08, EvenParity = 0x10, StickParity = 0x20;
constexpr std::uint8_t DLAB = 0x80, Break = 0x40;
}  // namespace lcr
namespace fcr {
constexpr std::uint8_t Enable = 0x01;
constexpr std::uint8_t Trigger8 = 0x80, Trigger14 = 0xC0;  // receive trigger level, bytes
}  // namespace fcr
namespace lsr {
constexpr std::uint8_t DR = 0x01, OE = 0x02, PE = 0x04, FE = 0x08, BI = 0x10, THRE = 0x20,
                       TEMT = 0x40;
constexpr std::uint8_t Errors = OE | PE | FE;
}  // namespace lsr
namespace mcr {
constexpr std::uint8_t DTR = 0x01, RTS = 0x02, OUT2 = 0x08;
constexpr std::uint8_t Unused = 0xE0;  // read 0 on every chip of the family
}  // namespace mcr
namespace msr {
constexpr std::uint8_t DCTS = 0x01, DDSR = 0x02, TERI = 0x04, DDCD = 0x08, CTS = 0x10,
                       DSR = 0x20, RI = 0x40, DCD = 0x80;
}
namespace ier {
constexpr std::uint8_t RDA = 0x01, THRE = 0x02, RLS = 0x04, MS = 0x08;
constexpr std::uint8_t Normal = RDA | RLS | MS;  // 0x0D: THRE only while sending
constexpr std::uint8_t Sending = Normal | THRE;  // 0x0F
constexpr std::uint8_t Unused = 0xF0;            // read 0 on every chip of the family
}  // namespace ier
namespace iir {
constexpr std::uint8_t NoInt = 0x01, IdMask = 0x06, LineStatus = 0x06, RxData = 0x04,
                       Thre = 0x02, Modem = 0x00, Fifo = 0xC0;
constexpr std::uint8_t Unused = 0x30;  // read 0 on every chip of the family
}  // namespace iir

namespace pic {
constexpr std::uint16_t MasterCmd = 0x20, MasterMask = 0x21, SlaveCmd = 0xA0, SlaveMask = 0xA1;
constexpr std::uint8_t EOI = 0x20;
constexpr std::uint8_t Cascade = 0x04;  // master input of the slave, IRQ 2
}  // namespace pic
