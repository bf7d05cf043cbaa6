#pragma once
// The face of pc/dev/: the 8250-family UART's registers and bits, which the system's own
// UART driver programs through the I/O ports. The devices themselves are the machine's.
#include "pc/dev/uart_regs.hpp"
