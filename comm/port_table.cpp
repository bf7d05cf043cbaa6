// The table of open ports.
#include "comm/port_table.hpp"
