// The table of open ports.
#include "comm/port_table.hpp"

std::array<ComPortRef, PortTableSize + 1> PortTable{};
