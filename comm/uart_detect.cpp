// Finding a UART, telling the chips apart, and saving and restoring its registers.
#include "comm/comm_layer.hpp"
#include "comm/uart_driver.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

namespace {
// Probes an 8250-family chip through its registers and copies its settings to and from a
// PortState. The two checks test for a chip at a base address and DetectUart tells which one it
// is. SaveUart and RestoreUart call DetectUart to learn whether there is a FIFO setting to keep,
// and RestoreUart needs a PortState that SaveUart filled for the same base.
constexpr std::uint8_t ScratchPattern = 0xF0;  // reads back only where there is an SCR

std::uint16_t at(std::uint16_t base, std::uint16_t offset) {
  return static_cast<std::uint16_t>(base + offset);
}
}  // namespace

bool CheckUartBits(std::uint16_t Base) {
  // Bits that read 0 on every chip of the family; a bus with nothing on it reads 0xFF.
  if ((pc::inb(at(Base, pc::uart::IER)) & pc::ier::UNUSED) != 0) return false;
  if ((pc::inb(at(Base, pc::uart::IIR)) & pc::iir::UNUSED) != 0) return false;
  return (pc::inb(at(Base, pc::uart::MCR)) & pc::mcr::UNUSED) == 0;
}

// The old IER value is written back whatever the answer.
bool CheckIerWrite(std::uint16_t Base) {
  const std::uint8_t kept = pc::inb(at(Base, pc::uart::IER));
  pc::outb(at(Base, pc::uart::IER), 0);
  const std::uint8_t back = pc::inb(at(Base, pc::uart::IER));
  pc::outb(at(Base, pc::uart::IER), kept);
  return back == 0;
}

std::uint8_t DetectUart(std::uint16_t Base) {
  const std::uint8_t scratch = pc::inb(at(Base, pc::uart::SCR));
  pc::outb(at(Base, pc::uart::SCR), ScratchPattern);
  // With no scratch register there is no old value to put back, and the FIFO test is skipped.
  if (pc::inb(at(Base, pc::uart::SCR)) != ScratchPattern) return Uart8250B;
  pc::outb(at(Base, pc::uart::SCR), scratch);

  // Read before FCR is written, since afterwards these bits show the test's own setting.
  const std::uint8_t before = pc::inb(at(Base, pc::uart::IIR));
  pc::outb(at(Base, pc::uart::FCR), pc::fcr::ENABLE | pc::fcr::TRIGGER_14);
  const std::uint8_t after = pc::inb(at(Base, pc::uart::IIR));
  if ((before & pc::iir::FIFO_MASK) != pc::iir::FIFO_16550A) {
    // The FIFO was off before the test: leave it off.
    pc::outb(at(Base, pc::uart::FCR), pc::fcr::ENABLE);
    pc::outb(at(Base, pc::uart::FCR), 0);
  }
  // The top two bits decide: 0xC1 gives 3, 0x81 gives 2 and 0x01 gives 0.
  switch (after >> 6) {
    case 2: return Uart16550;
    case 3: return Uart16550A;
    default: return Uart16450;  // 00, and 01, which no chip of the family reads: no usable FIFO
  }
}

void SaveUart(std::uint16_t Base, PortState& State) {
  const pc::FlagState f = pc::saveAndDisable();
  State.IER = pc::inb(at(Base, pc::uart::IER));
  State.MCR = pc::inb(at(Base, pc::uart::MCR));
  State.LCR = pc::inb(at(Base, pc::uart::LCR));
  // DLAB puts the divisor at the addresses of the data register and IER. IER is therefore read
  // earlier, and interrupts stay off so that no service takes a divisor byte for data.
  pc::outb(at(Base, pc::uart::LCR), static_cast<std::uint8_t>(State.LCR | pc::lcr::DLAB));
  State.DivLow = pc::inb(at(Base, pc::uart::DLL));
  State.DivHigh = pc::inb(at(Base, pc::uart::DLM));
  pc::outb(at(Base, pc::uart::LCR), State.LCR);
  // Set only for a 16550A; RestoreUart reads it under the same test.
  if (DetectUart(Base) == Uart16550A) State.FifoState = pc::inb(at(Base, pc::uart::IIR));
  for (const UartPortEntry& e : comm.UartPortTable) {
    if (e.Base == Base) {
      State.OldVector = pc::getIntVec(e.Vector);
      break;
    }
  }
  pc::restoreFlags(f);
}

void RestoreUart(std::uint16_t Base, PortState& State) {
  const pc::FlagState f = pc::saveAndDisable();
  pc::outb(at(Base, pc::uart::IER), State.IER);
  pc::outb(at(Base, pc::uart::MCR), State.MCR);
  pc::outb(at(Base, pc::uart::LCR), static_cast<std::uint8_t>(State.LCR | pc::lcr::DLAB));
  pc::outb(at(Base, pc::uart::DLL), State.DivLow);
  pc::outb(at(Base, pc::uart::DLM), State.DivHigh);
  pc::outb(at(Base, pc::uart::LCR), State.LCR);
  if (DetectUart(Base) == Uart16550A) {
    pc::outb(at(Base, pc::uart::FCR), pc::fcr::ENABLE);
    // FifoState is an IIR byte, because FCR cannot be read back. It tells only on or off, so the
    // trigger level becomes 8 whatever it was.
    const bool fifoWasOn = (State.FifoState & pc::iir::FIFO_MASK) == pc::iir::FIFO_16550A;
    pc::outb(at(Base, pc::uart::FCR), fifoWasOn ? pc::fcr::ENABLE | pc::fcr::TRIGGER_8 : 0);
  }
  for (const UartPortEntry& e : comm.UartPortTable)
    if (e.Base == Base) pc::setIntVec(e.Vector, State.OldVector);
  pc::restoreFlags(f);
}
