// The first megabyte: anonymous memory from the kernel, with the BIOS tick count refreshed
// whenever a read touches it. A program reads only a few addresses of it, so a page costs
// nothing until it is touched, and a reset hands the pages back instead of zeroing them.
#include "pc/hw/memory.hpp"

#include <sys/mman.h>

#include <new>

#include "pc/hw/clock.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/signals.hpp"

namespace pc::hw {

namespace {

constexpr std::uint32_t MemorySize = 0x100000;

// Fresh zero pages over `at` (or anywhere, when null).
std::uint8_t* zeroPages(void* at) {
  void* p =
      mmap(at, MemorySize, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (at != nullptr ? MAP_FIXED : 0), -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(p);
}

std::uint8_t* const ram = zeroPages(nullptr);

// The BIOS data area's tick count (0040:006C, a double word) and midnight flag.
constexpr std::uint32_t TickCountAddr = 0x46C;
constexpr std::uint32_t TickCountEnd = 0x470;

// Real-mode addresses wrap at 1 MiB, as on an 8086.
std::uint32_t address(std::uint16_t seg, std::uint16_t off) {
  return ((static_cast<std::uint32_t>(seg) << 4) + off) & (MemorySize - 1);
}

void refreshIfClock(std::uint32_t addr, std::uint32_t size) {
  if (addr < TickCountEnd && addr + size > TickCountAddr) tickCount();
}

}  // namespace

std::uint8_t peekb(std::uint16_t seg, std::uint16_t off) {
  std::uint32_t a = address(seg, off);
  refreshIfClock(a, 1);
  return ram[a];
}

std::uint16_t peekw(std::uint16_t seg, std::uint16_t off) {
  refreshIfClock(address(seg, off), 2);
  return static_cast<std::uint16_t>(ram[address(seg, off)] |
                                    (ram[address(seg, static_cast<std::uint16_t>(off + 1))] << 8));
}

std::uint32_t peekl(std::uint16_t seg, std::uint16_t off) {
  refreshIfClock(address(seg, off), 4);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | ram[address(seg, static_cast<std::uint16_t>(off + i))];
  return v;
}

void pokeb(std::uint16_t seg, std::uint16_t off, std::uint8_t value) {
  ram[address(seg, off)] = value;
}

std::uint8_t* linear(std::uint16_t seg, std::uint16_t off) { return &ram[address(seg, off)]; }

namespace core {

void resetMemory() { zeroPages(ram); }

}  // namespace core

}  // namespace pc::hw
