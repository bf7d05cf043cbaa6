// Line settings, modem-control lines, break and the status registers of a UART port.
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_io.hpp"
#include "comm/uart_regs.hpp"
#include "pc/hw.hpp"

namespace {
constexpr std::uint8_t ParityBits[5] = {
    0,                                                   // None
    lcr::ParityOn,                                       // Odd
    lcr::ParityOn | lcr::EvenParity,                     // Even
    lcr::ParityOn | lcr::StickParity,                    // Mark
    lcr::ParityOn | lcr::EvenParity | lcr::StickParity,  // Space
};
constexpr std::uint8_t ParityOfBits[8] = {None, Odd, None, Even, None, Mark, None, Space};
constexpr std::int32_t MinBaud = 110;
constexpr std::int32_t MaxBaud = 115200;

void waitLsr(const ComPort* P, std::uint8_t bit) {
  while ((uartIn(P, reg::LSR) & bit) == 0) {
  }
}
}  // namespace

namespace uart {

void SetLine(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
             std::uint8_t StopBits) {
  ComStatus = comerr::Ok;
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
    uartOut(P, reg::LCR, lcr::DLAB);
    uartOut(P, reg::DLL, static_cast<std::uint8_t>(divisor & 0xFF));
    uartOut(P, reg::DLM, static_cast<std::uint8_t>(divisor >> 8));
    uartOut(P, reg::LCR, P->LineControl);
    pc::restoreFlags(f);
    P->Baud = Baud;
  }
  P->LineControl = static_cast<std::uint8_t>(ParityBits[Parity] | (DataBits - 5) |
                                             (StopBits == 2 ? lcr::TwoStop : 0));
  uartOut(P, reg::LCR, P->LineControl);
  P->Parity = Parity;
  P->DataBits = DataBits;
  P->StopBits = StopBits;
  if (Baud != 0) {
    P->LineStatus = uartIn(P, reg::LSR);
    P->ModemStatus = uartIn(P, reg::MSR);
    (void)uartIn(P, reg::RBR);
    (void)uartIn(P, reg::IIR);
  }
}

void GetLine(ComPortRef P, std::int32_t& Baud, std::uint8_t& Parity, std::uint8_t& DataBits,
             std::uint8_t& StopBits, bool FromHardware) {
  ComStatus = comerr::Ok;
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
  for (int i = 0; i < 30000 && (uartIn(P, reg::LSR) & lsr::TEMT) == 0; ++i) {
  }
  const std::uint8_t lc = uartIn(P, reg::LCR);
  uartOut(P, reg::LCR, lcr::DLAB);
  const std::uint8_t low = uartIn(P, reg::DLL);
  const std::uint8_t high = uartIn(P, reg::DLM);
  uartOut(P, reg::LCR, lc);
  pc::restoreFlags(f);

  const unsigned divisor = high * 256u + low;
  Baud = divisor == 0 ? MaxBaud : static_cast<std::int32_t>(MaxBaud / divisor);
  DataBits = static_cast<std::uint8_t>((lc & lcr::WordLength) + 5);
  StopBits = (lc & lcr::TwoStop) != 0 ? 2 : 1;
  Parity = ParityOfBits[(lc >> 3) & 7];
  P->Baud = Baud;
  P->DataBits = DataBits;
  P->StopBits = StopBits;
  P->Parity = Parity;
}

// The interrupt service's hardware flow control also rewrites ModemControl and the MCR,
// so both are changed with it kept out.
void SetModem(ComPortRef P, bool DTR, bool RTS) {
  ComStatus = comerr::Ok;
  const pc::FlagState f = pc::saveAndDisable();
  P->ModemControl = static_cast<std::uint8_t>(mcr::OUT2 | (DTR ? mcr::DTR : 0) |
                                              (RTS ? mcr::RTS : 0));
  uartOut(P, reg::MCR, P->ModemControl);
  pc::restoreFlags(f);
}

void GetModem(ComPortRef P, bool& DTR, bool& RTS) {
  ComStatus = comerr::Ok;
  const pc::FlagState f = pc::saveAndDisable();
  const std::uint8_t m = uartIn(P, reg::MCR);
  P->ModemControl = m;
  pc::restoreFlags(f);
  DTR = (m & mcr::DTR) != 0;
  RTS = (m & mcr::RTS) != 0;
}

void SendBreak(ComPortRef P) {
  ComStatus = comerr::Ok;
  const std::uint8_t lc = uartIn(P, reg::LCR);
  const pc::FlagState f = pc::saveAndDisable();
  // The break lasts as long as one NUL takes to shift out.
  waitLsr(P, lsr::THRE);
  uartOut(P, reg::THR, 0x00);
  waitLsr(P, lsr::THRE);
  uartOut(P, reg::LCR, static_cast<std::uint8_t>(lc | lcr::Break));
  waitLsr(P, lsr::TEMT);
  uartOut(P, reg::LCR, lc);
  pc::restoreFlags(f);
}

std::uint8_t GetLineStatus(ComPortRef P) {
  P->LineStatus = uartIn(P, reg::LSR);
  return P->LineStatus;
}

std::uint8_t GetModemStatus(ComPortRef P) { return P->ModemStatus; }

void SavePortState(ComPortRef P, PortState& S) { SaveUart(P->BaseAddr, S); }

void RestorePortState(ComPortRef P, PortState& S) {
  RestoreUart(P->BaseAddr, S);
  P->LineStatus = uartIn(P, reg::LSR);
  P->ModemStatus = uartIn(P, reg::MSR);
  (void)uartIn(P, reg::RBR);
  (void)uartIn(P, reg::IIR);
}

}  // namespace uart
