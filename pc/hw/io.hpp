#pragma once
// The I/O bus: IN and OUT on byte ports. A port with no device reads 0xFF and ignores
// writes. Every access is a delivery point.
#include <cstdint>

namespace pc::hw {

std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);

// A device occupying `count` ports from `base`.
struct IoDevice {
  virtual ~IoDevice() = default;
  virtual std::uint8_t read(std::uint16_t offset) = 0;
  virtual void write(std::uint16_t offset, std::uint8_t value) = 0;
};
void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device);
void detachIo(IoDevice* device);

}  // namespace pc::hw
