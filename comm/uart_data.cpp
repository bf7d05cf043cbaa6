// The program's side of the two rings of a UART port.
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_io.hpp"
#include "comm/uart_isr.hpp"
#include "comm/uart_masks.hpp"
#include "pc/hw.hpp"

namespace uart_driver {

void GetChar(ComPortRef P, std::uint8_t& Ch) {
  commLink.ComStatus = comerr::Ok;
  if (P->InCount == 0) {
    Ch = 0xFF;
    commLink.ComStatus = comerr::NoCharUart;
    return;
  }
  Ch = *P->InTail;
  if (++P->InTail == P->InEnd) P->InTail = P->InBuf;
  --P->InCount;

  // A line error or a loss is reported with the next byte taken: it happened since the
  // last report.
  std::uint16_t code = comerr::Ok;
  if ((P->LineStatus & pc::dev::lsr::OE) != 0)
    code = comerr::Overrun;
  else if ((P->LineStatus & pc::dev::lsr::PE) != 0)
    code = comerr::ParityError;
  else if ((P->LineStatus & pc::dev::lsr::FE) != 0)
    code = comerr::FramingError;
  if (code != comerr::Ok)
    P->LineStatus = static_cast<std::uint8_t>(P->LineStatus & ~uartmask::LineErrors);
  if (code == comerr::Ok && P->LostCount > 0) {
    code = comerr::BufferFull;
    P->LostCount = 0;
  }
  if (code != comerr::Ok) GotError(P, code);

  if (P->HWLineMask != 0 && P->RxHeld && P->InCount < P->HWStartLevel) {
    P->ModemControl = static_cast<std::uint8_t>(P->ModemControl ^ P->HWLineMask);
    uartOut(P, pc::dev::uart::MCR, P->ModemControl);
    P->RxHeld = false;
  }
  if (P->SWFlowOptions != 0 && P->XoffSent && P->InCount < P->SWStartLevel) {
    P->XoffSent = false;
    // Kept out of the interrupt service from the THRE test to the write, so that a byte
    // it sends cannot land in the holding register between the two.
    const pc::hw::FlagState f = pc::hw::saveAndDisable();
    SendNow(P, P->XonChar);
    pc::hw::restoreFlags(f);
  }
}

void PeekChar(ComPortRef P, std::uint8_t& Ch, std::uint16_t Index) {
  commLink.ComStatus = comerr::Ok;
  // Index 0 names no character: answered as too few waiting.
  if (Index == 0 || P->InCount < Index) {
    Ch = 0xFF;
    commLink.ComStatus = comerr::NoCharUart;
    return;
  }
  std::size_t offset = static_cast<std::size_t>(P->InTail - P->InBuf) + Index - 1;
  if (offset >= P->InSize) offset -= P->InSize;
  Ch = P->InBuf[offset];
}

void PutChar(ComPortRef P, std::uint8_t Ch) {
  commLink.ComStatus = comerr::Ok;
  if (P->OutCount >= P->OutSize) {
    GotError(P, comerr::BufferFull);
    return;
  }
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  *P->OutHead = Ch;
  ++P->OutCount;
  if (++P->OutHead == P->OutEnd) P->OutHead = P->OutBuf;
  StartTransmit(P);
  pc::hw::restoreFlags(f);
}

void StartTransmit(ComPortRef P) {
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  if (P->TxIdle && P->OutCount > 0) TransmitNext(P);
  pc::hw::restoreFlags(f);
}

bool CharReady(ComPortRef P) { return P->InCount > 0; }

bool TransmitReady(ComPortRef P) { return P->OutCount < P->OutSize; }

}  // namespace uart_driver
