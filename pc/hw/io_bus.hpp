#pragma once
// The I/O bus's device side: a device takes its ports on the bus.
#include <cstdint>

namespace pc::hw {

// A device occupying `count` ports from `base`.
struct IoDevice {
  virtual ~IoDevice() = default;
  virtual std::uint8_t read(std::uint16_t offset) = 0;
  virtual void write(std::uint16_t offset, std::uint8_t value) = 0;
};
void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device);
void detachIo(IoDevice* device);

}  // namespace pc::hw
