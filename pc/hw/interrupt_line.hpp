#pragma once
// The CPU's side that the machine's devices and its runner use: STI, CLI and the flag's
// state, the INTR input and the source that drives it, the delivery point.
#include "pc/hw/cpu.hpp"

namespace pc::hw {

void enableInterrupts();   // STI
void disableInterrupts();  // CLI
bool interruptsEnabled();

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
