#pragma once
// The table of open ports, entries 1..36. Entry 0 is never used and stays empty.
#include <array>
#include <cstdint>

#include "comm/com_port.hpp"

constexpr int PortTableSize = 36;
constexpr int FirstFossilEntry = 9;
