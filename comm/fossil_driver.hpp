#pragma once
// The FOSSIL driver: the line through a resident driver reached by interrupt 14h.
#include <array>
#include <cstdint>

#include "comm/com_port.hpp"
#include "comm/port_ops.hpp"
#include "pc/hw.hpp"

// The driver information buffer of function 1Bh, filled with 0xFF before each call.
constexpr int FossilInfoSize = 21;

// The 3-bit FOSSIL rate code of a rate (looked up by rate div 10), or -1 when it has none.
int BaudCode(std::int32_t Baud);
// The rate of a code 0..7.
std::int32_t BaudOfCode(int Code);

// Writes this driver's operations into 27 PortDriver slots; PeekChar and StartTransmit
// keep what they held.
void InstallFossil();

// The driver's operations, as InstallFossil puts them into PortDriver.
namespace fossil_driver {
COMM_DECLARE_OPERATIONS(FOSSIL)
}  // namespace fossil_driver
