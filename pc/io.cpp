// The I/O bus: a table of the devices attached at each port.
#include "pc/io.hpp"

#include <algorithm>
#include <vector>

#include "pc/cpu.hpp"

namespace pc {
namespace {

struct Mapping {
  std::uint16_t base;
  std::uint16_t count;
  IoDevice* device;
};

// Few devices (two 8259s and up to eight UARTs): a short list searched in order. Never
// destroyed, so devices that go away at exit can still detach.
std::vector<Mapping>& mappings() {
  static auto* list = new std::vector<Mapping>;
  return *list;
}

const Mapping* find(std::uint16_t port) {
  for (const Mapping& m : mappings()) {
    if (port >= m.base && port - m.base < m.count) return &m;
  }
  return nullptr;
}

}  // namespace

std::uint8_t inb(std::uint16_t port) {
  std::uint8_t value = 0xFF;  // nothing drives the bus
  if (const Mapping* m = find(port)) value = m->device->read(static_cast<std::uint16_t>(port - m->base));
  deliveryPoint();
  return value;
}

void outb(std::uint16_t port, std::uint8_t value) {
  if (const Mapping* m = find(port)) m->device->write(static_cast<std::uint16_t>(port - m->base), value);
  deliveryPoint();
}

void attachIo(std::uint16_t base, std::uint16_t count, IoDevice* device) {
  detachIo(device);
  mappings().push_back({base, count, device});
}

void detachIo(IoDevice* device) {
  auto& list = mappings();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Mapping& m) { return m.device == device; }),
             list.end());
}

}  // namespace pc
