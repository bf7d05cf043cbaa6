// The CPU: the interrupt flag, the vector table, software interrupts and the delivery of
// hardware interrupts at the defined points.
#include "pc/cpu.hpp"

#include <array>

#include "pc/core.hpp"

namespace pc {

namespace {

bool interruptFlag = true;
std::array<Vector, 256> vectors{};
InterruptSource* interruptSource = nullptr;
int serviceDepth = 0;  // hardware interrupt services running, nested ones included

// The flag as an interrupt leaves it: back on when the service returns (IRET), also when a
// halt unwinds through the service.
struct ServiceFrame {
  ServiceFrame() {
    interruptFlag = false;
    ++serviceDepth;
  }
  ~ServiceFrame() {
    --serviceDepth;
    interruptFlag = true;
  }
  ServiceFrame(const ServiceFrame&) = delete;
  ServiceFrame& operator=(const ServiceFrame&) = delete;
};

}  // namespace

FlagState saveAndDisable() {
  FlagState saved = interruptFlag;
  interruptFlag = false;
  return saved;
}

void restoreFlags(FlagState saved) {
  interruptFlag = saved;
  if (saved) deliveryPoint();
}

void enableInterrupts() {
  interruptFlag = true;
  deliveryPoint();
}

void disableInterrupts() { interruptFlag = false; }

bool interruptsEnabled() { return interruptFlag; }

Vector getIntVec(std::uint8_t number) { return vectors[number]; }

void setIntVec(std::uint8_t number, Vector proc) { vectors[number] = proc; }

void intr(std::uint8_t number, Registers& regs) {
  if (Vector proc = vectors[number]) proc(regs);
}

void setInterruptSource(InterruptSource* source) { interruptSource = source; }

void deliveryPoint() {
  if (!interruptFlag) return;
  // A signal is the main line's business: a halt must not leave an interrupt service
  // half done (its controller never acknowledged).
  if (serviceDepth == 0 && core::signalPending.load(std::memory_order_relaxed)) core::serviceSignals();
  if (interruptSource == nullptr) return;
  // A service that sets the flag again may be interrupted by a request of higher
  // priority, which the interrupt controller alone decides, as on a real PC.
  while (interruptFlag) {
    int vector = interruptSource->pendingVector();
    if (vector < 0) break;
    Registers scratch;
    ServiceFrame frame;
    if (Vector proc = vectors[static_cast<std::uint8_t>(vector)]) proc(scratch);
  }
}

namespace core {

void resetCpu() {
  vectors.fill(nullptr);
  interruptFlag = true;
  interruptSource = nullptr;
  serviceDepth = 0;
}

void setFlag(bool on) { interruptFlag = on; }

}  // namespace core

}  // namespace pc
