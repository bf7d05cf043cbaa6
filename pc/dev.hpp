#pragma once
// The face of pc/dev/: the serial devices on the bus, 8250-family UARTs and the FOSSIL,
// wired to lines.
#include "pc/dev/fossil.hpp"
#include "pc/dev/serial.hpp"
#include "pc/dev/serial_wiring.hpp"
#include "pc/dev/uart8250.hpp"
#include "pc/dev/uart_regs.hpp"
