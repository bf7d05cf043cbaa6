// The UART interrupt service: receive into the ring, transmit from it, flow control.
#include "comm/uart_isr.hpp"

#include "comm/port_table.hpp"
#include "comm/uart_io.hpp"
#include "comm/uart_regs.hpp"
#include "pc/hw.hpp"

std::array<pc::Vector, IsrSlots + 1> IsrEntries{};
std::array<bool, IsrSlots + 1> IsrInUse{};

namespace {

template <int K>
void isrEntry(pc::Registers&) {
  UartIsr(K);
}

// One received-data interrupt; with the FIFO on it empties the FIFO.
void receive(ComPort* P, std::uint8_t id) {
  for (;;) {
    P->LastRx = uartIn(P, reg::RBR);
    bool flowByte = false;
    if ((P->SWFlowOptions & swflow::Transmit) != 0) {
      if (P->LastRx == P->XoffChar) {
        P->XoffReceived = true;
        flowByte = true;
      } else if (P->LastRx == P->XonChar) {
        P->XoffReceived = false;
        if (P->OutCount > 0) TransmitNext(P);
        flowByte = true;
      }
    }
    if (!flowByte) {
      // Both holds are tested before the byte is stored: the remote is held when a byte
      // arrives while the stop level already waits.
      if ((P->SWFlowOptions & swflow::Receive) != 0 && P->InCount >= P->SWStopLevel &&
          !P->XoffSent) {
        P->XoffSent = true;
        SendNow(P, P->XoffChar);
      }
      if ((P->HWLineMask & (mcr::DTR | mcr::RTS)) != 0 && P->InCount >= P->HWStopLevel &&
          !P->RxHeld) {
        P->ModemControl = static_cast<std::uint8_t>(P->ModemControl ^ P->HWLineMask);
        P->RxHeld = true;
        uartOut(P, reg::MCR, P->ModemControl);
      }
      if (P->InCount >= P->InSize) {
        // Full: drop and count it. What is still in the chip shows up again in the IIR.
        ++P->LostCount;
        return;
      }
      *P->InHead = P->LastRx;
      ++P->InCount;
      if (++P->InHead == P->InEnd) P->InHead = P->InBuf;
    }
    if ((id & iir::Fifo) == 0) return;
    const std::uint8_t line = uartIn(P, reg::LSR);
    P->LineStatus = static_cast<std::uint8_t>(P->LineStatus | line);
    if ((line & lsr::DR) == 0) return;
  }
}

}  // namespace

void SetupIsrEntries() {
  IsrEntries = {nullptr,     isrEntry<1>, isrEntry<2>, isrEntry<3>, isrEntry<4>,
                isrEntry<5>, isrEntry<6>, isrEntry<7>, isrEntry<8>};
  IsrInUse.fill(false);
}

void UartIsr(int k) {
  ComPort* P = k >= 1 && k <= IsrSlots ? PortTable[k] : nullptr;
  if (P == nullptr) {
    // A request for an entry whose port has gone: nothing to serve, but the controller
    // still needs its acknowledgement.
    pc::outb(pic::MasterCmd, pic::EOI);
    return;
  }
  // Serve every pending condition: the 8259 sees one edge for all of them.
  for (;;) {
    const std::uint8_t id = uartIn(P, reg::IIR);
    if ((id & iir::NoInt) != 0) break;
    switch (id & iir::IdMask) {
      case iir::LineStatus:
        P->LineStatus = static_cast<std::uint8_t>(P->LineStatus | uartIn(P, reg::LSR));
        break;
      case iir::RxData:  // the FIFO's character time-out (0x0C) too
        receive(P, id);
        break;
      case iir::Thre:
        P->TxIdle = true;
        P->LineStatus = static_cast<std::uint8_t>(P->LineStatus | uartIn(P, reg::LSR));
        if (P->OutCount > 0 && P->TxHeld == txheld::NotHeld) {
          TransmitNext(P);
        } else {
          uartOut(P, reg::IER, ier::Normal);
          P->TxActive = false;
        }
        break;
      default:  // modem status
        P->ModemStatus = static_cast<std::uint8_t>(
            uartIn(P, reg::MSR) | (P->ModemStatus & (msr::DCTS | msr::DDSR | msr::DDCD)));
        if (P->OutCount > 0) TransmitNext(P);
        break;
    }
  }
  if ((P->Options & OptSlaveIrq) != 0) pc::outb(pic::SlaveCmd, pic::EOI);
  pc::outb(pic::MasterCmd, pic::EOI);
  if (!P->Is8250B) {
    // Anything that became pending meanwhile gets a fresh edge on the IRQ line.
    const std::uint8_t e = uartIn(P, reg::IER);
    uartOut(P, reg::IER, 0);
    uartOut(P, reg::IER, e);
  }
}

void TransmitNext(ComPortRef P) {
  if (P->OutCount == 0) return;
  if (((P->ModemStatus ^ P->HWWatchLevel) & P->HWWatchMask) != 0) {
    P->TxHeld = txheld::ByLines;
    return;
  }
  if ((P->SWFlowOptions & swflow::Transmit) != 0) {
    P->TxHeld = txheld::ByXoff;
    if (P->XoffReceived) return;
  }
  uartOut(P, reg::IER, ier::Sending);
  P->TxActive = true;
  SendNow(P, *P->OutTail);
  P->TxHeld = txheld::NotHeld;
  --P->OutCount;
  if (++P->OutTail == P->OutEnd) P->OutTail = P->OutBuf;
}

void SendNow(ComPortRef P, std::uint8_t Byte) {
  if (P->TxActive) P->TxIdle = false;
  while ((uartIn(P, reg::LSR) & lsr::THRE) == 0) {
  }
  uartOut(P, reg::THR, Byte);
}
