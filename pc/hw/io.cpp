// The I/O bus: a table of the devices attached at each port.
#include "pc/hw/io.hpp"

#include <algorithm>
#include <array>

#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/io_bus.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/signals.hpp"

namespace pc::hw {
namespace {

struct Mapping {
  std::uint16_t base;
  std::uint16_t count;
  IoDevice* device;
  const IoRegisters* registers;  // nullptr: through the device's read and write
};

// A port with no device: nothing drives the bus.
struct NoDevice final : IoDevice {
  std::uint8_t read(std::uint16_t) override { return 0xFF; }
  void write(std::uint16_t, std::uint8_t) override {}
};
// Never destroyed, so it serves accesses made while the program's statics go away.
union Unending {
  Unending() : device() {}
  ~Unending() {}
  NoDevice device;
};
Unending noDevice;

// Few devices (two 8259s and up to eight UARTs): a short list whose entry 0 stands for no
// device, and for the ISA range below 0x400, where nearly every access goes, a table from
// port to its entry in the list, so that an access is two loads and a call.
// Plain data that needs no destructor, so devices that go away at exit can still detach.
constexpr std::uint16_t TABLE_PORTS = 0x400;
constexpr std::size_t MAX_DEVICES = 32;
struct Bus {
  std::array<Mapping, MAX_DEVICES + 1> list;  // [0]: no device
  std::size_t count;                          // entries after [0]
  std::array<std::uint8_t, TABLE_PORTS> index;
};
Bus bus{{Mapping{0, 0, &noDevice.device, nullptr}}, 0, {}};

void rebuildIndex() {
  bus.index.fill(0);
  for (std::size_t i = bus.count; i > 0; --i) {
    const Mapping& m = bus.list[i];
    for (unsigned p = m.base; p < TABLE_PORTS && p < unsigned{m.base} + m.count; ++p)
      bus.index[p] = static_cast<std::uint8_t>(i);
  }
}

[[gnu::noinline]] const Mapping& findAbove(std::uint16_t port) {
  for (std::size_t i = 1; i <= bus.count; ++i) {
    const Mapping& m = bus.list[i];
    if (port >= m.base && port - m.base < m.count) return m;
  }
  return bus.list[0];
}

inline const Mapping& find(std::uint16_t port) {
  if (port >= TABLE_PORTS) [[unlikely]]
    return findAbove(port);
  return bus.list[bus.index[port]];
}

}  // namespace

std::uint8_t inb(std::uint16_t port) {
  const Mapping& m = find(port);
  const auto offset = static_cast<std::uint16_t>(port - m.base);
  const std::uint8_t value =
      m.registers ? m.registers->read[offset](*m.device) : m.device->read(offset);
  core::quickDeliveryPoint();
  return value;
}

void outb(std::uint16_t port, std::uint8_t value) {
  const Mapping& m = find(port);
  const auto offset = static_cast<std::uint16_t>(port - m.base);
  if (m.registers)
    m.registers->write[offset](*m.device, value);
  else
    m.device->write(offset, value);
  core::quickDeliveryPoint();
}

void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device) {
  attachIo(base, count, device, nullptr);
}

void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device,
              const IoRegisters* registers) {
  detachIo(device);
  if (bus.count == MAX_DEVICES) return;                 // more than any PC of this kind carries
  if (count > IoRegisters::COUNT) registers = nullptr;  // an entry for each port or none
  bus.list[++bus.count] = {base, count, device, registers};
  rebuildIndex();
}

void detachIo(IoDevice* device) {
  const auto first = bus.list.begin() + 1;
  const auto end = std::remove_if(first, first + static_cast<std::ptrdiff_t>(bus.count),
                                  [&](const Mapping& m) { return m.device == device; });
  bus.count = static_cast<std::size_t>(end - first);
  rebuildIndex();
}

}  // namespace pc::hw
