#pragma once
// The face of pc/hw/, the machine's chips and CPU: registers and the interrupt flag, the
// delivery points, memory, the I/O bus, the 8259 pair, the BIOS clock, idle's wait and the
// host's signals.
#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/pic8259.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/hw/registers.hpp"
#include "pc/hw/ring.hpp"
#include "pc/hw/signals.hpp"
