// Finding a UART, telling the chips apart, and saving and restoring its registers.
#include "comm/comm_layer.hpp"
#include "comm/uart_driver.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

namespace {
// Probes, saves and restores a UART through its bare base address, so no open port is needed. The
// presence tests look for bits that must read 0 and for an IER that takes a write; DetectUart goes
// on to the scratch register and the FIFO bits. SaveUart fills a PortState that RestoreUart later
// writes back, and both call DetectUart to learn whether there is a FIFO state to handle. Register
// order matters throughout, because DLAB swaps the divisor in at offsets 0 and 1.
constexpr std::uint8_t ScratchPattern = 0xF0;  // reads back only where there is an SCR

std::uint16_t at(std::uint16_t base, std::uint16_t offset) {
  return static_cast<std::uint16_t>(base + offset);
}
}  // namespace

// Needs DLAB clear, or the first read meets the divisor's high byte instead of the IER.
bool CheckUartBits(std::uint16_t Base) {
  // Bits that read 0 on every chip of the family; a bus with nothing on it reads 0xFF.
  if ((pc::hw::inb(at(Base, pc::dev::uart::IER)) & pc::dev::ier::UNUSED) != 0) return false;
  if ((pc::hw::inb(at(Base, pc::dev::uart::IIR)) & pc::dev::iir::UNUSED) != 0) return false;
  return (pc::hw::inb(at(Base, pc::dev::uart::MCR)) & pc::dev::mcr::UNUSED) == 0;
}

// The old IER value goes back whatever the outcome; between the two writes the chip raises no
// interrupts.
bool CheckIerWrite(std::uint16_t Base) {
  const std::uint8_t kept = pc::hw::inb(at(Base, pc::dev::uart::IER));
  pc::hw::outb(at(Base, pc::dev::uart::IER), 0);
  const std::uint8_t back = pc::hw::inb(at(Base, pc::dev::uart::IER));
  pc::hw::outb(at(Base, pc::dev::uart::IER), kept);
  return back == 0;
}

std::uint8_t DetectUart(std::uint16_t Base) {
  const std::uint8_t scratch = pc::hw::inb(at(Base, pc::dev::uart::SCR));
  pc::hw::outb(at(Base, pc::dev::uart::SCR), ScratchPattern);
  if (pc::hw::inb(at(Base, pc::dev::uart::SCR)) != ScratchPattern) return Uart8250B;
  pc::hw::outb(at(Base, pc::dev::uart::SCR), scratch);

  // The FCR is write-only and shares its address with the IIR, so the FIFO's earlier state has to
  // be read here, before the write below changes it.
  const std::uint8_t before = pc::hw::inb(at(Base, pc::dev::uart::IIR));
  pc::hw::outb(at(Base, pc::dev::uart::FCR), pc::dev::fcr::ENABLE | pc::dev::fcr::TRIGGER_14);
  const std::uint8_t after = pc::hw::inb(at(Base, pc::dev::uart::IIR));
  if ((before & pc::dev::iir::FIFO_MASK) != pc::dev::iir::FIFO_16550A) {
    // The FIFO was off before the test: leave it off.
    pc::hw::outb(at(Base, pc::dev::uart::FCR), pc::dev::fcr::ENABLE);
    pc::hw::outb(at(Base, pc::dev::uart::FCR), 0);
  }
  // The top two IIR bits tell the FIFO: 0xC1 gives 3, a 16550A, and 0x01 gives 0, a 16450.
  switch (after >> 6) {
    case 2: return Uart16550;
    case 3: return Uart16550A;
    default: return Uart16450;  // 00, and 01, which no chip of the family reads: no usable FIFO
  }
}

void SaveUart(std::uint16_t Base, PortState& State) {
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  // Read before DLAB is set, while offset 1 is still the IER.
  State.IER = pc::hw::inb(at(Base, pc::dev::uart::IER));
  State.MCR = pc::hw::inb(at(Base, pc::dev::uart::MCR));
  State.LCR = pc::hw::inb(at(Base, pc::dev::uart::LCR));
  pc::hw::outb(at(Base, pc::dev::uart::LCR),
               static_cast<std::uint8_t>(State.LCR | pc::dev::lcr::DLAB));
  State.DivLow = pc::hw::inb(at(Base, pc::dev::uart::DLL));
  State.DivHigh = pc::hw::inb(at(Base, pc::dev::uart::DLM));
  pc::hw::outb(at(Base, pc::dev::uart::LCR), State.LCR);
  // DetectUart leaves the FIFO on or off as it found it, so the IIR still shows the state to save.
  // For other chips FifoState is not written.
  if (DetectUart(Base) == Uart16550A) State.FifoState = pc::hw::inb(at(Base, pc::dev::uart::IIR));
  for (const UartPortEntry& e : comm.UartPortTable) {
    if (e.Base == Base) {
      State.OldVector = pc::hw::getIntVec(e.Vector);
      break;
    }
  }
  pc::hw::restoreFlags(f);
}

void RestoreUart(std::uint16_t Base, PortState& State) {
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  // Interrupts stay disabled until the old vector is back, so one that this IER lets through
  // cannot reach the handler being removed.
  pc::hw::outb(at(Base, pc::dev::uart::IER), State.IER);
  pc::hw::outb(at(Base, pc::dev::uart::MCR), State.MCR);
  pc::hw::outb(at(Base, pc::dev::uart::LCR),
               static_cast<std::uint8_t>(State.LCR | pc::dev::lcr::DLAB));
  pc::hw::outb(at(Base, pc::dev::uart::DLL), State.DivLow);
  pc::hw::outb(at(Base, pc::dev::uart::DLM), State.DivHigh);
  pc::hw::outb(at(Base, pc::dev::uart::LCR), State.LCR);
  if (DetectUart(Base) == Uart16550A) {
    pc::hw::outb(at(Base, pc::dev::uart::FCR), pc::dev::fcr::ENABLE);
    // The IIR shows only that the FIFO was on, not its trigger level, so a FIFO that was on comes
    // back with the trigger at 8.
    const bool fifoWasOn = (State.FifoState & pc::dev::iir::FIFO_MASK) == pc::dev::iir::FIFO_16550A;
    pc::hw::outb(at(Base, pc::dev::uart::FCR),
                 fifoWasOn ? pc::dev::fcr::ENABLE | pc::dev::fcr::TRIGGER_8 : 0);
  }
  for (const UartPortEntry& e : comm.UartPortTable)
    if (e.Base == Base) pc::hw::setIntVec(e.Vector, State.OldVector);
  pc::hw::restoreFlags(f);
}
