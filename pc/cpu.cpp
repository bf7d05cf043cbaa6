// The CPU: the interrupt flag, the vector table, software interrupts and the delivery of
// hardware interrupts at the defined points.
#include "pc/cpu.hpp"

#include <array>

#include "pc/core.hpp"
#include "pc/idle.hpp"

namespace pc {

namespace {

bool interruptFlag = true;
std::array<Vector, 256> vectors{};
InterruptSource* interruptSource = nullptr;
int serviceDepth = 0;  // hardware interrupt services running, nested ones included
bool intrLine = false;  // the interrupt controller has a request the CPU may take

// The devices' timed work and when it is next due (0: nothing noted).
void (*timedService)(std::int64_t) = nullptr;
std::int64_t deviceDueNs = 0;
std::int64_t upkeepDueNs = 0;

bool reached(std::int64_t due, std::int64_t now) { return due != 0 && now >= due; }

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

// What is due now: the timed work first, so that an interrupt it raises goes out at once.
void deliverDue(std::int64_t nowNs) {
  // A signal is the main line's business: a halt must not leave an interrupt service
  // half done (its controller never acknowledged).
  if (serviceDepth == 0 && core::signalPending.load(std::memory_order_relaxed)) core::serviceSignals();
  if (deviceDueNs != 0 || (nowNs != 0 && upkeepDueNs != 0)) {
    if (nowNs == 0) nowNs = monotonicNs();
    if (reached(deviceDueNs, nowNs) || reached(upkeepDueNs, nowNs)) {
      deviceDueNs = 0;
      upkeepDueNs = 0;
      if (timedService) timedService(nowNs);
    }
  }
  if (interruptSource == nullptr) return;
  // A service that sets the flag again may be interrupted by a request of higher
  // priority, which the interrupt controller alone decides, as on a real PC.
  while (interruptFlag && intrLine) {
    int vector = interruptSource->pendingVector();
    if (vector < 0) break;
    Registers scratch;
    ServiceFrame frame;
    if (Vector proc = vectors[static_cast<std::uint8_t>(vector)]) proc(scratch);
  }
}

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

void setIntrLine(bool high) { intrLine = high; }

// The common case, nothing due, is these few loads and compares.
void deliveryPoint() {
  if (!interruptFlag) return;
  if (!intrLine && deviceDueNs == 0 && !core::signalPending.load(std::memory_order_relaxed)) return;
  deliverDue(0);
}

namespace core {

void deliveryPointAt(std::int64_t nowNs) {
  if (!interruptFlag) return;
  if (!intrLine && !reached(deviceDueNs, nowNs) && !reached(upkeepDueNs, nowNs) &&
      !signalPending.load(std::memory_order_relaxed))
    return;
  deliverDue(nowNs);
}

void setTimedService(void (*service)(std::int64_t)) { timedService = service; }

void noteDeviceDeadline(std::int64_t ns) {
  if (ns != 0 && (deviceDueNs == 0 || ns < deviceDueNs)) deviceDueNs = ns;
}

void noteUpkeep(std::int64_t ns) {
  if (ns != 0 && (upkeepDueNs == 0 || ns < upkeepDueNs)) upkeepDueNs = ns;
}

void resetCpu() {
  vectors.fill(nullptr);
  interruptFlag = true;
  interruptSource = nullptr;
  serviceDepth = 0;
  intrLine = false;
  timedService = nullptr;
  deviceDueNs = 0;
  upkeepDueNs = 0;
}

void setFlag(bool on) { interruptFlag = on; }

}  // namespace core

}  // namespace pc
