// Line settings, modem-control lines, break and the status registers of a UART port.
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_io.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

namespace {
constexpr std::uint8_t ParityBits[5] = {
    0,                                             // None
    pc::lcr::PEN,                                  // Odd
    pc::lcr::PEN | pc::lcr::EPS,                   // Even
    pc::lcr::PEN | pc::lcr::STICK,                 // Mark
    pc::lcr::PEN | pc::lcr::EPS | pc::lcr::STICK,  // Space
};
constexpr std::uint8_t ParityOfBits[8] = {None, Odd, None, Even, None, Mark, None, Space};
constexpr std::int32_t MinBaud = 110;
constexpr std::int32_t MaxBaud = 115200;

void waitLsr(const ComPort* P, std::uint8_t bit) {
  while ((uartIn(P, pc::uart::LSR) & bit) == 0) {
  }
}
}  // namespace

namespace uart {

void SetLine(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
             std::uint8_t StopBits) {
  commLink.ComStatus = comerr::Ok;
  if (Baud != 0 && (Baud < MinBaud || Baud > MaxBaud)) {
    GotError(P, comerr::BadBaud);
    return;
  }
  // The line-control value has no bits for other formats; refuse them before touching
  // the UART rather than write a value nobody asked for.
  if (Parity > Space || DataBits < 5 || DataBits > 8 || StopBits < 1 || StopBits > 2) {
    GotError(P, comerr::BadArgument);
    return;
  }
  if (Baud != 0) {
    const auto divisor = static_cast<std::uint16_t>(MaxBaud / Baud);
    const pc::FlagState f = pc::saveAndDisable();
    uartOut(P, pc::uart::LCR, pc::lcr::DLAB);
    uartOut(P, pc::uart::DLL, static_cast<std::uint8_t>(divisor & 0xFF));
    uartOut(P, pc::uart::DLM, static_cast<std::uint8_t>(divisor >> 8));
    uartOut(P, pc::uart::LCR, P->LineControl);
    pc::restoreFlags(f);
    P->Baud = Baud;
  }
  P->LineControl = static_cast<std::uint8_t>(ParityBits[Parity] | (DataBits - 5) |
                                             (StopBits == 2 ? pc::lcr::STB : 0));
  uartOut(P, pc::uart::LCR, P->LineControl);
  P->Parity = Parity;
  P->DataBits = DataBits;
  P->StopBits = StopBits;
  if (Baud != 0) {
    P->LineStatus = uartIn(P, pc::uart::LSR);
    P->ModemStatus = uartIn(P, pc::uart::MSR);
    (void)uartIn(P, pc::uart::RBR);
    (void)uartIn(P, pc::uart::IIR);
  }
}

void GetLine(ComPortRef P, std::int32_t& Baud, std::uint8_t& Parity, std::uint8_t& DataBits,
             std::uint8_t& StopBits, bool FromHardware) {
  commLink.ComStatus = comerr::Ok;
  if (!FromHardware) {
    Baud = P->Baud;
    Parity = P->Parity;
    DataBits = P->DataBits;
    StopBits = P->StopBits;
    return;
  }
  const pc::FlagState f = pc::saveAndDisable();
  // Reading the divisor while a character is still shifting out would garble it on some
  // chips; give the transmitter a bounded time to empty.
  for (int i = 0; i < 30000 && (uartIn(P, pc::uart::LSR) & pc::lsr::TEMT) == 0; ++i) {
  }
  const std::uint8_t lc = uartIn(P, pc::uart::LCR);
  uartOut(P, pc::uart::LCR, pc::lcr::DLAB);
  const std::uint8_t low = uartIn(P, pc::uart::DLL);
  const std::uint8_t high = uartIn(P, pc::uart::DLM);
  uartOut(P, pc::uart::LCR, lc);
  pc::restoreFlags(f);

  const unsigned divisor = high * 256u + low;
  Baud = divisor == 0 ? MaxBaud : static_cast<std::int32_t>(MaxBaud / divisor);
  DataBits = static_cast<std::uint8_t>((lc & pc::lcr::WLS_MASK) + 5);
  StopBits = (lc & pc::lcr::STB) != 0 ? 2 : 1;
  Parity = ParityOfBits[(lc >> 3) & 7];
  P->Baud = Baud;
  P->DataBits = DataBits;
  P->StopBits = StopBits;
  P->Parity = Parity;
}

// The interrupt service's hardware flow control also rewrites ModemControl and the MCR,
// so both are changed with it kept out.
void SetModem(ComPortRef P, bool DTR, bool RTS) {
  commLink.ComStatus = comerr::Ok;
  const pc::FlagState f = pc::saveAndDisable();
  P->ModemControl = static_cast<std::uint8_t>(pc::mcr::OUT2 | (DTR ? pc::mcr::DTR : 0) |
                                              (RTS ? pc::mcr::RTS : 0));
  uartOut(P, pc::uart::MCR, P->ModemControl);
  pc::restoreFlags(f);
}

void GetModem(ComPortRef P, bool& DTR, bool& RTS) {
  commLink.ComStatus = comerr::Ok;
  const pc::FlagState f = pc::saveAndDisable();
  const std::uint8_t m = uartIn(P, pc::uart::MCR);
  P->ModemControl = m;
  pc::restoreFlags(f);
  DTR = (m & pc::mcr::DTR) != 0;
  RTS = (m & pc::mcr::RTS) != 0;
}

void SendBreak(ComPortRef P) {
  commLink.ComStatus = comerr::Ok;
  const std::uint8_t lc = uartIn(P, pc::uart::LCR);
  const pc::FlagState f = pc::saveAndDisable();
  // The break lasts as long as one NUL takes to shift out.
  waitLsr(P, pc::lsr::THRE);
  uartOut(P, pc::uart::THR, 0x00);
  waitLsr(P, pc::lsr::THRE);
  uartOut(P, pc::uart::LCR, static_cast<std::uint8_t>(lc | pc::lcr::BREAK));
  waitLsr(P, pc::lsr::TEMT);
  uartOut(P, pc::uart::LCR, lc);
  pc::restoreFlags(f);
}

std::uint8_t GetLineStatus(ComPortRef P) {
  P->LineStatus = uartIn(P, pc::uart::LSR);
  return P->LineStatus;
}

std::uint8_t GetModemStatus(ComPortRef P) { return P->ModemStatus; }

void SavePortState(ComPortRef P, PortState& S) { SaveUart(P->BaseAddr, S); }

void RestorePortState(ComPortRef P, PortState& S) {
  RestoreUart(P->BaseAddr, S);
  P->LineStatus = uartIn(P, pc::uart::LSR);
  P->ModemStatus = uartIn(P, pc::uart::MSR);
  (void)uartIn(P, pc::uart::RBR);
  (void)uartIn(P, pc::uart::IIR);
}

}  // namespace uart
