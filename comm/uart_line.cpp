// Line settings, modem-control lines, break and the status registers of a UART port.
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_io.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

namespace {
// Programs the speed, format, modem lines and break of an open port, and keeps copies of what it
// wrote or read in the ComPort. Those copies matter beyond this code: the interrupt service
// toggles ModemControl for flow control and gathers bits in LineStatus and ModemStatus. While DLAB
// is set, the divisor takes the place of the data register and the IER, so such stretches run with
// interrupts disabled and end by writing the LCR again.
constexpr std::uint8_t ParityBits[5] = {
    0,                                                            // None
    pc::dev::lcr::PEN,                                            // Odd
    pc::dev::lcr::PEN | pc::dev::lcr::EPS,                        // Even
    pc::dev::lcr::PEN | pc::dev::lcr::STICK,                      // Mark
    pc::dev::lcr::PEN | pc::dev::lcr::EPS | pc::dev::lcr::STICK,  // Space
};
// Indexed by LCR bits 3 to 5. Even indexes lack PEN, so they mean no parity whatever the other two
// bits say.
constexpr std::uint8_t ParityOfBits[8] = {None, Odd, None, Even, None, Mark, None, Space};
constexpr std::int32_t MinBaud = 110;
// Also the speed at divisor 1, from which the other divisors are worked out.
constexpr std::int32_t MaxBaud = 115200;

// Spins without a limit until the chip sets the bit.
void waitLsr(const ComPort* P, std::uint8_t bit) {
  while ((uartIn(P, pc::dev::uart::LSR) & bit) == 0) {
  }
}
}  // namespace

namespace uart_driver {

void SetLine(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
             std::uint8_t StopBits) {
  commLink.ComStatus = comerr::Ok;
  // Baud 0 keeps the present speed and changes only the format.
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
    // 9600 gives 12; 110 gives 1047, or 0x0417, so DLM takes 4 and DLL 0x17. The fraction is cut:
    // 50000 gives 2, which really runs at 57600, while P->Baud keeps the 50000 asked for.
    const auto divisor = static_cast<std::uint16_t>(MaxBaud / Baud);
    const pc::hw::FlagState f = pc::hw::saveAndDisable();
    uartOut(P, pc::dev::uart::LCR, pc::dev::lcr::DLAB);
    uartOut(P, pc::dev::uart::DLL, static_cast<std::uint8_t>(divisor & 0xFF));
    uartOut(P, pc::dev::uart::DLM, static_cast<std::uint8_t>(divisor >> 8));
    // Clears DLAB with the old format; the new one follows below.
    uartOut(P, pc::dev::uart::LCR, P->LineControl);
    pc::hw::restoreFlags(f);
    P->Baud = Baud;
  }
  // The low two bits hold the data bits less 5: 8 bits, no parity, 1 stop bit gives 0x03; 7 bits,
  // even, 2 stop bits gives 0x1E.
  P->LineControl = static_cast<std::uint8_t>(ParityBits[Parity] | (DataBits - 5) |
                                             (StopBits == 2 ? pc::dev::lcr::STB : 0));
  uartOut(P, pc::dev::uart::LCR, P->LineControl);
  P->Parity = Parity;
  P->DataBits = DataBits;
  P->StopBits = StopBits;
  // After a speed change the status copies start afresh, and the two discarded reads take a
  // leftover byte and a pending cause out of the chip.
  if (Baud != 0) {
    P->LineStatus = uartIn(P, pc::dev::uart::LSR);
    P->ModemStatus = uartIn(P, pc::dev::uart::MSR);
    (void)uartIn(P, pc::dev::uart::RBR);
    (void)uartIn(P, pc::dev::uart::IIR);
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
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  // Reading the divisor while a character is still shifting out would garble it on some
  // chips; give the transmitter a bounded time to empty.
  for (int i = 0; i < 30000 && (uartIn(P, pc::dev::uart::LSR) & pc::dev::lsr::TEMT) == 0; ++i) {
  }
  // The chip's own LCR is used, not the LineControl copy, so the answer is what the hardware
  // really holds.
  const std::uint8_t lc = uartIn(P, pc::dev::uart::LCR);
  uartOut(P, pc::dev::uart::LCR, pc::dev::lcr::DLAB);
  const std::uint8_t low = uartIn(P, pc::dev::uart::DLL);
  const std::uint8_t high = uartIn(P, pc::dev::uart::DLM);
  uartOut(P, pc::dev::uart::LCR, lc);
  pc::hw::restoreFlags(f);

  const unsigned divisor = high * 256u + low;
  // A divisor of 0 would divide by zero, so it is answered as the top speed. Low 12 and high 0
  // give 9600.
  Baud = divisor == 0 ? MaxBaud : static_cast<std::int32_t>(MaxBaud / divisor);
  DataBits = static_cast<std::uint8_t>((lc & pc::dev::lcr::WLS_MASK) + 5);
  StopBits = (lc & pc::dev::lcr::STB) != 0 ? 2 : 1;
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
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  // OUT2 stays set in every value written: on a PC it gates the UART's interrupt onto the bus, and
  // without it the service would no longer be called.
  P->ModemControl = static_cast<std::uint8_t>(pc::dev::mcr::OUT2 | (DTR ? pc::dev::mcr::DTR : 0) |
                                              (RTS ? pc::dev::mcr::RTS : 0));
  uartOut(P, pc::dev::uart::MCR, P->ModemControl);
  pc::hw::restoreFlags(f);
}

void GetModem(ComPortRef P, bool& DTR, bool& RTS) {
  commLink.ComStatus = comerr::Ok;
  // Were the service to toggle a line between the read and the store, the older value would
  // overwrite its ModemControl.
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  const std::uint8_t m = uartIn(P, pc::dev::uart::MCR);
  P->ModemControl = m;
  pc::hw::restoreFlags(f);
  DTR = (m & pc::dev::mcr::DTR) != 0;
  RTS = (m & pc::dev::mcr::RTS) != 0;
}

void SendBreak(ComPortRef P) {
  commLink.ComStatus = comerr::Ok;
  const std::uint8_t lc = uartIn(P, pc::dev::uart::LCR);
  // Keeps the service from loading another byte, which would delay TEMT and stretch the break.
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  // The break lasts as long as one NUL takes to shift out.
  waitLsr(P, pc::dev::lsr::THRE);
  uartOut(P, pc::dev::uart::THR, 0x00);
  // THRE returns once the NUL has moved into the shift register; only then is the break bit set,
  // and TEMT marks the NUL's end.
  waitLsr(P, pc::dev::lsr::THRE);
  uartOut(P, pc::dev::uart::LCR, static_cast<std::uint8_t>(lc | pc::dev::lcr::BREAK));
  waitLsr(P, pc::dev::lsr::TEMT);
  uartOut(P, pc::dev::uart::LCR, lc);
  pc::hw::restoreFlags(f);
}

std::uint8_t GetLineStatus(ComPortRef P) {
  // Replaces the copy, where the interrupt service ORs new bits into it.
  P->LineStatus = uartIn(P, pc::dev::uart::LSR);
  return P->LineStatus;
}

// Answers from the copy, because reading the MSR would clear its change bits; the service keeps
// those for CTS, DSR and DCD.
std::uint8_t GetModemStatus(ComPortRef P) { return P->ModemStatus; }

void SavePortState(ComPortRef P, PortState& S) { SaveUart(P->BaseAddr, S); }

void RestorePortState(ComPortRef P, PortState& S) {
  RestoreUart(P->BaseAddr, S);
  // The registers have just changed under the port, so the copies are read anew and stale input is
  // discarded.
  P->LineStatus = uartIn(P, pc::dev::uart::LSR);
  P->ModemStatus = uartIn(P, pc::dev::uart::MSR);
  (void)uartIn(P, pc::dev::uart::RBR);
  (void)uartIn(P, pc::dev::uart::IIR);
}

}  // namespace uart_driver
