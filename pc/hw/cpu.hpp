#pragma once
// The CPU as the system sees it: the interrupt flag, the vector table and software
// interrupts. Hardware interrupts are delivered only at defined points (every I/O port
// access, every restore/enable that leaves the flag on, every tick-count read, every idle
// call), so a test knows exactly where an interrupt service can run.
#include <cstdint>

#include "pc/hw/registers.hpp"

namespace pc::hw {

// Interrupt flag. FlagState is the saved flag (what PUSHF/CLI ... POPF keep).
using FlagState = bool;
FlagState saveAndDisable();          // PUSHF; CLI
void restoreFlags(FlagState saved);  // POPF: puts back exactly the saved state
void enableInterrupts();             // STI
void disableInterrupts();            // CLI
bool interruptsEnabled();

// Vector table: 256 far procedures; what DOS functions 35h/25h read and set.
Vector getIntVec(std::uint8_t number);
void setIntVec(std::uint8_t number, Vector proc);

// Software interrupt: runs the procedure in the vector with the register block.
// An empty vector returns with the registers unchanged (an IRET stub).
void intr(std::uint8_t number, Registers& regs);

// A source of hardware interrupts (the 8259 pair). It drives the CPU's INTR input while it
// has a request that may be delivered; pendingVector() is the acknowledge cycle: it
// answers the vector of the highest-priority request and marks it in service, or -1. The
// CPU runs that vector with the flag off and puts the flag back after.
struct InterruptSource {
  virtual ~InterruptSource() = default;
  virtual int pendingVector() = 0;
};
void setInterruptSource(InterruptSource* source);  // nullptr: none (the default)
void setIntrLine(bool high);                       // the CPU's INTR input

// A delivery point: when the flag is on, delivers every pending request in turn.
void deliveryPoint();

}  // namespace pc::hw
