#pragma once
// The face of pc/hw/, the machine's CPU and chips as the system's code uses them: the
// interrupt flag, vectors and software interrupts, I/O ports, the first megabyte, the BIOS
// tick count and delay, idle, and holding the host's signals off.
#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/registers.hpp"
#include "pc/hw/signals.hpp"
