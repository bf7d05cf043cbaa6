// The CPU: the interrupt flag, the vector table, software interrupts and the delivery of
// hardware interrupts at the defined points.
#include "pc/hw/cpu.hpp"

#include <array>

#include "pc/hw/clock.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/signal_requests.hpp"
#include "pc/hw/signals.hpp"

namespace pc::hw {

namespace core {
DeliveryState delivery;
}  // namespace core

namespace {

using core::delivery;

struct Cpu {
  std::array<Vector, 256> vectors{};
  InterruptSource* interruptSource = nullptr;
  int serviceDepth = 0;  // hardware interrupt services running, nested ones included
  // The devices' timed work, run once a noted deadline is reached.
  void (*timedService)(std::int64_t) = nullptr;
};
Cpu state;

bool reached(std::int64_t due, std::int64_t now) { return due != 0 && now >= due; }

void updateNextDue() {
  std::int64_t next = INT64_MAX;
  if (delivery.deviceDueNs != 0) next = delivery.deviceDueNs;
  if (delivery.upkeepDueNs != 0 && delivery.upkeepDueNs < next) next = delivery.upkeepDueNs;
  delivery.nextDueNs = next;
}

// The flag as an interrupt leaves it: back on when the service returns (IRET), also when a
// halt unwinds through the service.
struct ServiceFrame {
  ServiceFrame() {
    delivery.interruptFlag = false;
    ++state.serviceDepth;
  }
  ~ServiceFrame() {
    --state.serviceDepth;
    delivery.interruptFlag = true;
  }
  ServiceFrame(const ServiceFrame&) = delete;
  ServiceFrame& operator=(const ServiceFrame&) = delete;
};

}  // namespace

FlagState saveAndDisable() {
  FlagState saved = delivery.interruptFlag;
  delivery.interruptFlag = false;
  return saved;
}

void restoreFlags(FlagState saved) {
  delivery.interruptFlag = saved;
  core::quickDeliveryPoint();
}

void enableInterrupts() {
  delivery.interruptFlag = true;
  core::quickDeliveryPoint();
}

void disableInterrupts() { delivery.interruptFlag = false; }

bool interruptsEnabled() { return delivery.interruptFlag; }

Vector getIntVec(std::uint8_t number) { return state.vectors[number]; }

void setIntVec(std::uint8_t number, Vector proc) { state.vectors[number] = proc; }

void intr(std::uint8_t number, Registers& regs) {
  if (Vector proc = state.vectors[number]) proc(regs);
}

void setInterruptSource(InterruptSource* source) { state.interruptSource = source; }

void setIntrLine(bool high) {
  delivery.attention = static_cast<std::uint8_t>(high ? delivery.attention | core::INTR_HIGH
                                                      : delivery.attention & ~core::INTR_HIGH);
}

void deliveryPoint() { core::quickDeliveryPoint(); }

namespace core {

// What is due now: the timed work first, so that an interrupt it raises goes out at once.
void deliverDue(std::int64_t nowNs) {
  // A signal is the main line's business: a halt must not leave an interrupt service
  // half done (its controller never acknowledged).
  if (state.serviceDepth == 0 && signalPending.load(std::memory_order_relaxed)) serviceSignals();
  if (delivery.deviceDueNs != 0 || (nowNs != 0 && delivery.upkeepDueNs != 0)) {
    if (nowNs == 0) nowNs = monotonicNs();
    if (reached(delivery.deviceDueNs, nowNs) || reached(delivery.upkeepDueNs, nowNs)) {
      delivery.deviceDueNs = 0;
      delivery.attention = static_cast<std::uint8_t>(delivery.attention & ~DEVICE_DUE);
      recheckCountReading();
      delivery.upkeepDueNs = 0;
      delivery.nextDueNs = INT64_MAX;
      if (state.timedService) state.timedService(nowNs);
    }
  }
  deliverInterrupts();
}

void deliverInterrupts() {
  if (state.interruptSource == nullptr) return;
  // A service that sets the flag again may be interrupted by a request of higher
  // priority, which the interrupt controller alone decides, as on a real PC.
  while (delivery.interruptFlag && (delivery.attention & INTR_HIGH)) {
    int vector = state.interruptSource->pendingVector();
    if (vector < 0) break;
    Registers scratch;
    ServiceFrame frame;
    if (Vector proc = state.vectors[static_cast<std::uint8_t>(vector)]) proc(scratch);
  }
}

void deliveryPointAt(std::int64_t nowNs) { quickDeliveryPointAt(nowNs); }

void setTimedService(void (*service)(std::int64_t)) { state.timedService = service; }

void noteDeviceDeadline(std::int64_t ns) {
  if (ns != 0 && (delivery.deviceDueNs == 0 || ns < delivery.deviceDueNs)) {
    delivery.deviceDueNs = ns;
    delivery.attention |= DEVICE_DUE;
    recheckCountReading();
    updateNextDue();
  }
}

void noteUpkeep(std::int64_t ns) {
  if (ns != 0 && (delivery.upkeepDueNs == 0 || ns < delivery.upkeepDueNs)) {
    delivery.upkeepDueNs = ns;
    updateNextDue();
  }
}

void resetCpu() {
  state = {};
  delivery = DeliveryState{};
  recheckCountReading();
}

void setFlag(bool on) { delivery.interruptFlag = on; }

}  // namespace core

}  // namespace pc::hw
