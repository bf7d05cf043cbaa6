// The first megabyte across a reset: every byte a program wrote is gone, the BIOS's own
// bytes are back, and the memory stays where host pointers into it point.
#include "pc/hw/memory.hpp"

#include <gtest/gtest.h>

#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace {

TEST(Memory, AResetClearsEveryPageAndPutsTheRomBytesBack) {
  pc::run::reset();
  std::uint8_t* const before = pc::hw::linear(0x0000, 0x0000);
  struct At {
    std::uint16_t seg, off;
  };
  const At places[] = {{.seg = 0x0000, .off = 0x0000},
                       {.seg = 0x1000, .off = 0x0FFF},
                       {.seg = 0x9000, .off = 0xFFFF},
                       {.seg = 0xF000, .off = 0xFFFE}};
  for (const At& a : places) pc::hw::pokeb(a.seg, a.off, 0x5A);
  pc::run::reset();
  EXPECT_EQ(pc::hw::linear(0x0000, 0x0000), before);
  for (const At& a : places) {
    const std::uint8_t expected = a.seg == 0xF000 ? 0xFC : 0x00;  // the AT's model byte
    EXPECT_EQ(pc::hw::peekb(a.seg, a.off), expected) << std::hex << a.seg << ":" << a.off;
  }
}

}  // namespace
