#pragma once
// The first megabyte put back as at power-on.
#include <cstdint>

namespace pc::hw::core {

void resetMemory();  // all zero (the BIOS services then write their ROM bytes)

}  // namespace pc::hw::core
