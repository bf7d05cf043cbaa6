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
// A device reached on nearly every access (a UART) may give each of its registers an entry
// of its own, which the bus calls without the device's own dispatch; they do what read()
// and write() do at that offset.
struct IoRegisters {
  static constexpr std::uint16_t COUNT = 8;
  std::uint8_t (*read[COUNT])(IoDevice& device);
  void (*write[COUNT])(IoDevice& device, std::uint8_t value);
};
void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device);
// The same with the registers' entries (count at most IoRegisters::COUNT).
void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device,
              const IoRegisters* registers);
void detachIo(IoDevice* device);

}  // namespace pc::hw
