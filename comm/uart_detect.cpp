// Finding a UART, telling the chips apart, and saving and restoring its registers.
#include "comm/uart_driver.hpp"
#include "comm/uart_regs.hpp"
#include "pc/hw.hpp"

namespace {
constexpr std::uint8_t ScratchPattern = 0xF0;  // reads back only where there is an SCR

std::uint16_t at(std::uint16_t base, std::uint16_t offset) {
  return static_cast<std::uint16_t>(base + offset);
}
}  // namespace

bool CheckUartBits(std::uint16_t Base) {
  // Bits that read 0 on every chip of the family; a bus with nothing on it reads 0xFF.
  if ((pc::inb(at(Base, reg::IER)) & ier::Unused) != 0) return false;
  if ((pc::inb(at(Base, reg::IIR)) & iir::Unused) != 0) return false;
  return (pc::inb(at(Base, reg::MCR)) & mcr::Unused) == 0;
}

bool CheckIerWrite(std::uint16_t Base) {
  const std::uint8_t kept = pc::inb(at(Base, reg::IER));
  pc::outb(at(Base, reg::IER), 0);
  const std::uint8_t back = pc::inb(at(Base, reg::IER));
  pc::outb(at(Base, reg::IER), kept);
  return back == 0;
}

std::uint8_t DetectUart(std::uint16_t Base) {
  const std::uint8_t scratch = pc::inb(at(Base, reg::SCR));
  pc::outb(at(Base, reg::SCR), ScratchPattern);
  if (pc::inb(at(Base, reg::SCR)) != ScratchPattern) return Uart8250B;
  pc::outb(at(Base, reg::SCR), scratch);

  const std::uint8_t before = pc::inb(at(Base, reg::IIR));
  pc::outb(at(Base, reg::FCR), fcr::Enable | fcr::Trigger14);
  const std::uint8_t after = pc::inb(at(Base, reg::IIR));
  if ((before & iir::Fifo) != iir::Fifo) {
    // The FIFO was off before the test: leave it off.
    pc::outb(at(Base, reg::FCR), fcr::Enable);
    pc::outb(at(Base, reg::FCR), 0);
  }
  switch (after >> 6) {
    case 2: return Uart16550;
    case 3: return Uart16550A;
    default: return Uart16450;  // 00, and 01, which no chip of the family reads: no usable FIFO
  }
}

void SaveUart(std::uint16_t Base, PortState& State) {
  const pc::FlagState f = pc::saveAndDisable();
  State.IER = pc::inb(at(Base, reg::IER));
  State.MCR = pc::inb(at(Base, reg::MCR));
  State.LCR = pc::inb(at(Base, reg::LCR));
  pc::outb(at(Base, reg::LCR), static_cast<std::uint8_t>(State.LCR | lcr::DLAB));
  State.DivLow = pc::inb(at(Base, reg::DLL));
  State.DivHigh = pc::inb(at(Base, reg::DLM));
  pc::outb(at(Base, reg::LCR), State.LCR);
  if (DetectUart(Base) == Uart16550A) State.FifoState = pc::inb(at(Base, reg::IIR));
  for (const UartPortEntry& e : UartPortTable) {
    if (e.Base == Base) {
      State.OldVector = pc::getIntVec(e.Vector);
      break;
    }
  }
  pc::restoreFlags(f);
}

void RestoreUart(std::uint16_t Base, PortState& State) {
  const pc::FlagState f = pc::saveAndDisable();
  pc::outb(at(Base, reg::IER), State.IER);
  pc::outb(at(Base, reg::MCR), State.MCR);
  pc::outb(at(Base, reg::LCR), static_cast<std::uint8_t>(State.LCR | lcr::DLAB));
  pc::outb(at(Base, reg::DLL), State.DivLow);
  pc::outb(at(Base, reg::DLM), State.DivHigh);
  pc::outb(at(Base, reg::LCR), State.LCR);
  if (DetectUart(Base) == Uart16550A) {
    pc::outb(at(Base, reg::FCR), fcr::Enable);
    const bool fifoWasOn = (State.FifoState & iir::Fifo) == iir::Fifo;
    pc::outb(at(Base, reg::FCR), fifoWasOn ? fcr::Enable | fcr::Trigger8 : 0);
  }
  for (const UartPortEntry& e : UartPortTable)
    if (e.Base == Base) pc::setIntVec(e.Vector, State.OldVector);
  pc::restoreFlags(f);
}
