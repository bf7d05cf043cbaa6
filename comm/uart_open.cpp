// Opening and closing a UART port, and hooking and unhooking its interrupt.
#include "comm/comm_layer.hpp"
#include "comm/front_end.hpp"
#include "comm/memory.hpp"
#include "comm/pic_ports.hpp"
#include "comm/port_driver.hpp"
#include "comm/port_table.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_io.hpp"
#include "comm/uart_isr.hpp"
#include "comm/uart_masks.hpp"
#include "pc/hw.hpp"

namespace {

// Both ring sizes are checked against these bounds before anything is allocated.
constexpr std::uint16_t MinRing = 10;
constexpr std::uint16_t MaxRing = 65521;

// Refills the COM3 or COM4 entry before it is used. comNum counts from 0, so 2 (COM3) and 3 (COM4)
// become layout rows 0 and 1; any other number would index outside that pair, which is why the
// caller tests for it first.
void applyCom34Layout(std::uint8_t comNum) {
  const int i = comNum - 2;
  switch (comm.Com34Layout) {
    case 0: comm.UartPortTable[comNum] = Com34Ps2Layout[i]; break;
    case 1: comm.UartPortTable[comNum] = Com34AtLayout[i]; break;
    case 2:
      comm.UartPortTable[comNum] = IsPS2Machine() ? Com34Ps2Layout[i] : Com34AtLayout[i];
      break;
    default: break;  // set by hand: leave the entry alone
  }
}

// Gives back the rings and the record, each if it was taken, and empties P.
void releasePort(ComPortRef& P) {
  if (P == nullptr) return;
  freeBuffer(P->InBuf, P->InSize);
  freeBuffer(P->OutBuf, P->OutSize);
  // The record goes last, because the ring pointers and sizes are read out of it.
  freeBuffer(P, static_cast<std::uint16_t>(sizeof(ComPort)));
}

// Frees the PortTable entry and the interrupt entry that P holds.
void releaseEntries(ComPort* P) {
  // Slots and table entries count from 1, so a 0 here means that none is held.
  if (P->IsrSlot >= 1 && P->IsrSlot <= IsrSlots) comm.IsrInUse[P->IsrSlot] = false;
  // The entry is cleared only while it still holds this record. When DonePort was handed the entry
  // itself, it is already null by now and the test skips it.
  if (P->TableIndex >= 1 && P->TableIndex <= PortTableSize && comm.PortTable[P->TableIndex] == P)
    comm.PortTable[P->TableIndex] = nullptr;
}

// On the 8250 family these reads have effects: LSR drops the error bits, MSR the change bits, RBR
// a waiting byte and IIR a pending transmitter interrupt. Whatever was waiting is discarded.
void drainStatus(ComPort* P) {
  (void)uartIn(P, pc::dev::uart::LSR);
  (void)uartIn(P, pc::dev::uart::MSR);
  (void)uartIn(P, pc::dev::uart::RBR);
  (void)uartIn(P, pc::dev::uart::IIR);
}

// The controller's mask port and the port's bit there, or false for an IRQ no 8259 has.
bool irqMask(const ComPort* P, std::uint16_t& port, std::uint8_t& bit) {
  if (P->IRQ <= 7) {
    port = pic::MasterMask;
    bit = static_cast<std::uint8_t>(1u << P->IRQ);
    return true;
  }
  // The slave's inputs start again at bit 0: IRQ 10 gives 1 << 2, or 0x04, in the slave's mask.
  // Above 15, port and bit are left as they came in.
  if (P->IRQ <= 15) {
    port = pic::SlaveMask;
    bit = static_cast<std::uint8_t>(1u << (P->IRQ - 8));
    return true;
  }
  return false;
}

}  // namespace

namespace uart_driver {

// Opens the port with the line settings it finds and reports through ComStatus. P is overwritten
// at once, so a record it still points to is not closed here.
void InitPortKeep(ComPortRef& P, std::uint8_t ComNum, std::uint16_t InSize, std::uint16_t OutSize) {
  commLink.ComStatus = comerr::Ok;
  P = nullptr;
  if (!inRange(InSize, MinRing, MaxRing) || !inRange(OutSize, MinRing, MaxRing)) {
    commLink.ComStatus = comerr::BadArgument;
    return;
  }
  if (!allocBuffer(P, static_cast<std::uint16_t>(sizeof(ComPort)))) {
    commLink.ComStatus = comerr::NoMemory;
    return;
  }
  // Sizes first, so that the clean-up gives back exactly what was taken.
  P->InSize = InSize;
  P->OutSize = OutSize;
  if (!allocBuffer(P->InBuf, InSize) || !allocBuffer(P->OutBuf, OutSize)) {
    commLink.ComStatus = comerr::NoMemory;
    releasePort(P);
    return;
  }
  // The rings and record exist by now, so each refusal from here on has to go through releasePort.
  if (ComNum > 7) {
    commLink.ComStatus = comerr::BadArgument;
    releasePort(P);
    return;
  }
  if (ComNum == 2 || ComNum == 3) applyCom34Layout(ComNum);
  // Bound after applyCom34Layout, which may just have rewritten this entry.
  const UartPortEntry& entry = comm.UartPortTable[ComNum];
  P->BaseAddr = entry.Base;
  P->Vector = entry.Vector;
  P->ComNum = ComNum;
  if (!CheckUartBits(P->BaseAddr) || !CheckIerWrite(P->BaseAddr)) {
    commLink.ComStatus = comerr::NoUartFound;
    releasePort(P);
    return;
  }
  // Saved before the opening reprograms the chip, so that DonePort can put this state back under
  // OptRestoreState.
  SaveUart(P->BaseAddr, P->SavedState);

  int table = 0;
  for (int k = 1; k <= PortTableSize && table == 0; ++k)
    if (comm.PortTable[k] == nullptr) table = k;
  int slot = 0;
  // Both searches take the lowest free number. If table entry 1 is free but interrupt entry 1 is
  // taken, they give 1 and 2, and the opening is refused.
  for (int k = 1; k <= IsrSlots && slot == 0; ++k)
    if (!comm.IsrInUse[k]) slot = k;
  // Interrupt entry k serves PortTable entry k, so the two must be the same number.
  if (table == 0 || slot == 0 || table != slot) {
    commLink.ComStatus = comerr::NoPortEntry;
    releasePort(P);
    return;
  }
  comm.IsrInUse[slot] = true;
  P->IsrSlot = static_cast<std::uint8_t>(slot);
  P->TableIndex = static_cast<std::uint8_t>(table);
  // The record must be in the table before ActivatePort hooks the vector, since the interrupt
  // entry reaches its port through this slot.
  comm.PortTable[table] = P;

  P->SWFlowOptions = 0;
  P->XoffReceived = false;
  P->XoffSent = false;
  P->XonChar = comm.DefaultXonChar;
  P->XoffChar = comm.DefaultXoffChar;
  P->HWWatchLevel = 0;
  P->HWWatchMask = 0;
  P->HWLineNormal = 0;
  P->HWLineMask = 0;
  P->RxHeld = false;
  P->TxHeld = txheld::NotHeld;
  P->InCount = 0;
  P->OutCount = 0;
  P->InHead = P->InTail = P->InBuf;
  // One past the last byte of the ring, not the last byte itself.
  P->InEnd = P->InBuf + InSize;
  P->OutHead = P->OutTail = P->OutBuf;
  P->OutEnd = P->OutBuf + OutSize;
  P->LostCount = 0;
  // Has to precede ActivatePort, which adds or removes OptSlaveIrq in this word.
  P->Options = DefaultOptions;
  P->TxIdle = true;
  P->TxBuffered = true;
  P->TxActive = false;
  P->DoneProc = DonePort;

  P->Is8250B = DetectUart(P->BaseAddr) == Uart8250B;
  GetLine(P, P->Baud, P->Parity, P->DataBits, P->StopBits, true);
  bool dtr = false, rts = false;
  GetModem(P, dtr, rts);
  // DeactivatePort needs the IRQ to find the mask bit. It quiets the chip and the controller
  // first; ActivatePort then hooks the vector and lets interrupts in.
  P->IRQ = entry.IRQ;
  DeactivatePort(P, false);
  ActivatePort(P, true);
  commLink.ComStatus = comerr::Ok;
}

void InitPort(ComPortRef& P, std::uint8_t ComNum, std::int32_t Baud, std::uint8_t Parity,
              std::uint8_t DataBits, std::uint8_t StopBits, std::uint16_t InSize,
              std::uint16_t OutSize, std::uint16_t Options) {
  InitPortKeep(P, ComNum, InSize, OutSize);
  if (commLink.ComStatus != comerr::Ok) return;
  SetLine(P, Baud, Parity, DataBits, StopBits);
  if (commLink.ComStatus != comerr::Ok) {
    // InitPortKeep has already hooked the interrupt, so the old vector goes back before the record
    // and rings are freed.
    DeactivatePort(P, true);
    ComPortRef owned = P;
    P = nullptr;
    releaseEntries(owned);
    releasePort(owned);
    return;
  }
  // The caller's options replace the defaults, but the slave bit that ActivatePort derived from
  // the IRQ is carried over.
  P->Options = static_cast<std::uint16_t>(Options | (P->Options & OptSlaveIrq));
  const bool raise = (Options & OptRaiseLines) != 0;
  SetModem(P, raise, raise);
}

void DonePort(ComPortRef& P) {
  commLink.ComStatus = comerr::Ok;
  if (P == nullptr) return;
  // Interrupts are stopped before anything else, so the handler cannot run on rings that are about
  // to be freed.
  DeactivatePort(P, false);
  if ((P->Options & OptRestoreState) != 0) {
    RestoreUart(P->BaseAddr, P->SavedState);
  } else {
    pc::hw::setIntVec(P->Vector, P->SavedState.OldVector);
    P->ModemControl = static_cast<std::uint8_t>(P->ModemControl & ~pc::dev::mcr::OUT2);
    uartOut(P, pc::dev::uart::MCR, P->ModemControl);
  }
  // Comes after the restore, so the lines end up low whatever MCR value was put back.
  if ((P->Options & OptDropLines) != 0) uartOut(P, pc::dev::uart::MCR, 0);
  drainStatus(P);
  // P may be the PortTable entry itself (CommExit): take the record out of it first.
  ComPortRef owned = P;
  P = nullptr;
  releaseEntries(owned);
  releasePort(owned);
}

void ActivatePort(ComPortRef P, bool SetVector) {
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  P->IntEnable = uartmask::IerNormal;
  uartOut(P, pc::dev::uart::IER, 0);
  uartOut(P, pc::dev::uart::IER, P->IntEnable);
  // The current status is kept as the starting point, and these four reads clear old causes, so
  // that the first interrupt reports something new.
  P->LineStatus = uartIn(P, pc::dev::uart::LSR);
  P->ModemStatus = uartIn(P, pc::dev::uart::MSR);
  (void)uartIn(P, pc::dev::uart::RBR);
  (void)uartIn(P, pc::dev::uart::IIR);

  P->IRQ = P->ComNum <= 7 ? comm.UartPortTable[P->ComNum].IRQ : P->IRQ;
  std::uint16_t maskPort = 0;
  std::uint8_t bit = 0;
  const bool onController = irqMask(P, maskPort, bit);
  if (onController) {
    if (maskPort == pic::SlaveMask)
      P->Options = static_cast<std::uint16_t>(P->Options | OptSlaveIrq);
    else
      P->Options = static_cast<std::uint16_t>(P->Options & ~OptSlaveIrq);
  }
  // The vector is set before the controller is unmasked; otherwise a first interrupt could reach
  // the old handler.
  if (SetVector && P->IsrSlot >= 1 && P->IsrSlot <= IsrSlots)
    pc::hw::setIntVec(P->Vector, comm.IsrEntries[P->IsrSlot]);
  if (onController) {
    // A clear mask bit lets the IRQ through. A slave IRQ also needs the cascade input open on the
    // master.
    pc::hw::outb(maskPort, static_cast<std::uint8_t>(pc::hw::inb(maskPort) & ~bit));
    if (maskPort == pic::SlaveMask)
      pc::hw::outb(pic::MasterMask,
                   static_cast<std::uint8_t>(pc::hw::inb(pic::MasterMask) & ~pic::Cascade));
  }
  // On a PC, OUT2 gates the UART's interrupt line to the bus. DTR and RTS keep the state read from
  // the chip.
  P->ModemControl = static_cast<std::uint8_t>(uartIn(P, pc::dev::uart::MCR) | pc::dev::mcr::OUT2);
  uartOut(P, pc::dev::uart::MCR, P->ModemControl);
  P->TxIdle = true;
  P->TxActive = false;
  pc::hw::restoreFlags(f);
}

void DeactivatePort(ComPortRef P, bool SetVector) {
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  P->ModemControl = static_cast<std::uint8_t>(P->ModemControl & ~pc::dev::mcr::OUT2);
  uartOut(P, pc::dev::uart::MCR, P->ModemControl);
  uartOut(P, pc::dev::uart::IER, 0);
  drainStatus(P);
  std::uint16_t maskPort = 0;
  std::uint8_t bit = 0;
  // Only the port's own bit is masked; the cascade stays open, as other devices may use the slave.
  if (irqMask(P, maskPort, bit))
    pc::hw::outb(maskPort, static_cast<std::uint8_t>(pc::hw::inb(maskPort) | bit));
  if (SetVector) pc::hw::setIntVec(P->Vector, P->SavedState.OldVector);
  pc::hw::restoreFlags(f);
}

}  // namespace uart_driver
