// The UART interrupt service: receive into the ring, transmit from it, flow control.
#include "comm/uart_isr.hpp"

#include "comm/comm_layer.hpp"
#include "comm/pic_ports.hpp"
#include "comm/port_table.hpp"
#include "comm/uart_io.hpp"
#include "comm/uart_masks.hpp"
#include "pc/hw.hpp"

namespace {

template <int K>
void isrEntry(pc::hw::Registers&) {
  UartIsr(K);
}

// One received-data interrupt; with the FIFO on it empties the FIFO.
void receive(ComPort* P, std::uint8_t id) {
  for (;;) {
    P->LastRx = uartIn(P, pc::dev::uart::RBR);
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
      if ((P->HWLineMask & (pc::dev::mcr::DTR | pc::dev::mcr::RTS)) != 0 &&
          P->InCount >= P->HWStopLevel && !P->RxHeld) {
        P->ModemControl = static_cast<std::uint8_t>(P->ModemControl ^ P->HWLineMask);
        P->RxHeld = true;
        uartOut(P, pc::dev::uart::MCR, P->ModemControl);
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
    if ((id & pc::dev::iir::FIFO_MASK) == 0) return;
    const std::uint8_t line = uartIn(P, pc::dev::uart::LSR);
    P->LineStatus = static_cast<std::uint8_t>(P->LineStatus | line);
    if ((line & pc::dev::lsr::DR) == 0) return;
  }
}

}  // namespace

void SetupIsrEntries() {
  comm.IsrEntries = {nullptr,     isrEntry<1>, isrEntry<2>, isrEntry<3>, isrEntry<4>,
                     isrEntry<5>, isrEntry<6>, isrEntry<7>, isrEntry<8>};
  comm.IsrInUse.fill(false);
}

void UartIsr(int k) {
  ComPort* P = k >= 1 && k <= IsrSlots ? comm.PortTable[k] : nullptr;
  if (P == nullptr) {
    // A request for an entry whose port has gone: nothing to serve, but the controller
    // still needs its acknowledgement.
    pc::hw::outb(pic::MasterCmd, pic::EOI);
    return;
  }
  // Serve every pending condition: the 8259 sees one edge for all of them.
  for (;;) {
    const std::uint8_t id = uartIn(P, pc::dev::uart::IIR);
    if ((id & pc::dev::iir::NO_INT) != 0) break;
    switch (id & uartmask::IsrCause) {
      case pc::dev::iir::RLSI:
        P->LineStatus = static_cast<std::uint8_t>(P->LineStatus | uartIn(P, pc::dev::uart::LSR));
        break;
      case pc::dev::iir::RDI:  // the FIFO's character time-out (0x0C) too
        receive(P, id);
        break;
      case pc::dev::iir::THRI:
        P->TxIdle = true;
        P->LineStatus = static_cast<std::uint8_t>(P->LineStatus | uartIn(P, pc::dev::uart::LSR));
        if (P->OutCount > 0 && P->TxHeld == txheld::NotHeld) {
          TransmitNext(P);
        } else {
          uartOut(P, pc::dev::uart::IER, uartmask::IerNormal);
          P->TxActive = false;
        }
        break;
      default:  // modem status
        P->ModemStatus = static_cast<std::uint8_t>(
            uartIn(P, pc::dev::uart::MSR) |
            (P->ModemStatus & (pc::dev::msr::DCTS | pc::dev::msr::DDSR | pc::dev::msr::DDCD)));
        if (P->OutCount > 0) TransmitNext(P);
        break;
    }
  }
  if ((P->Options & OptSlaveIrq) != 0) pc::hw::outb(pic::SlaveCmd, pic::EOI);
  pc::hw::outb(pic::MasterCmd, pic::EOI);
  if (!P->Is8250B) {
    // Anything that became pending meanwhile gets a fresh edge on the IRQ line.
    const std::uint8_t e = uartIn(P, pc::dev::uart::IER);
    uartOut(P, pc::dev::uart::IER, 0);
    uartOut(P, pc::dev::uart::IER, e);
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
  uartOut(P, pc::dev::uart::IER, uartmask::IerSending);
  P->TxActive = true;
  SendNow(P, *P->OutTail);
  P->TxHeld = txheld::NotHeld;
  --P->OutCount;
  if (++P->OutTail == P->OutEnd) P->OutTail = P->OutBuf;
}

void SendNow(ComPortRef P, std::uint8_t Byte) {
  if (P->TxActive) P->TxIdle = false;
  while ((uartIn(P, pc::dev::uart::LSR) & pc::dev::lsr::THRE) == 0) {
  }
  uartOut(P, pc::dev::uart::THR, Byte);
}
