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

// Vector table: 256 far procedures; what DOS functions 35h/25h read and set.
Vector getIntVec(std::uint8_t number);
void setIntVec(std::uint8_t number, Vector proc);

// Software interrupt: runs the procedure in the vector with the register block.
// An empty vector returns with the registers unchanged (an IRET stub).
void intr(std::uint8_t number, Registers& regs);

}  // namespace pc::hw
