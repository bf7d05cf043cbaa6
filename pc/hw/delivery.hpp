#pragma once
// The CPU's delivery points as the devices and the runner reach them (not for the system's
// code): what is due, kept up to date as state changes, so that a point with nothing due
// costs a few compares.
#include <atomic>
#include <climits>
#include <cstdint>

namespace pc::hw::core {

void resetCpu();        // empty vectors, flag on, no interrupt source
void setFlag(bool on);  // the flag without a delivery point (the runner's own use)

// What a delivery point looks at besides the INTR line and the signals, kept up to date by
// the devices as their state changes. Times are monotonic host nanoseconds.
// The devices' timed work (pace, FIFO time-outs, the next received character): runs at a
// delivery point once a noted deadline is reached, and notes what is left.
void setTimedService(void (*service)(std::int64_t nowNs));
// The earliest deadline noted is kept until it is reached; only while one is kept does a
// delivery point read the clock.
void noteDeviceDeadline(std::int64_t ns);
// Upkeep of the host side (stale output, input a program polls for), looked at only by the
// delivery points that read the clock anyway.
void noteUpkeep(std::int64_t ns);
// A delivery point that already has the time (tick-count reads, idle).
void deliveryPointAt(std::int64_t nowNs);

// What the delivery points look at, in one place so that the common case, nothing due,
// is a few loads and compares where the point is (cpu.cpp keeps it).
// DeliveryState::attention's bits, so that a point with the flag on looks at one byte.
constexpr std::uint8_t INTR_HIGH = 0x01;  // the interrupt controller has a request the CPU may take
constexpr std::uint8_t DEVICE_DUE = 0x02;  // a device's deadline is kept (deviceDueNs)
struct DeliveryState {
  bool interruptFlag = true;
  std::uint8_t attention = 0;          // INTR_HIGH, DEVICE_DUE
  std::int64_t deviceDueNs = 0;        // the devices' earliest deadline noted (0: none)
  std::int64_t upkeepDueNs = 0;        // the host side's earliest upkeep noted (0: none)
  std::int64_t nextDueNs = INT64_MAX;  // the earlier of the two (none: INT64_MAX)
};
extern DeliveryState delivery;
extern std::atomic<bool> signalPending;
void deliverDue(std::int64_t nowNs);  // nowNs 0: not read yet
// The interrupt requests alone, while the flag is on: a device replaying what came due
// while the program slept runs the services between its events.
void deliverInterrupts();
// deliveryPoint() and deliveryPointAt() without a call when nothing is due; the first always
// in its place, since every port access and every restore of the flag ends with it.
[[gnu::always_inline]] inline void quickDeliveryPoint() {
  if (!delivery.interruptFlag) return;
  if (delivery.attention == 0 && !signalPending.load(std::memory_order_relaxed)) return;
  deliverDue(0);
}
inline void quickDeliveryPointAt(std::int64_t nowNs) {
  if (!delivery.interruptFlag) return;
  if (!(delivery.attention & INTR_HIGH) && nowNs < delivery.nextDueNs &&
      !signalPending.load(std::memory_order_relaxed))
    return;
  deliverDue(nowNs);
}

}  // namespace pc::hw::core
