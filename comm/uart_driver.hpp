#pragma once
// The UART driver: an 8250-family UART programmed directly, with interrupt-driven rings.
#include <array>
#include <cstdint>

#include "comm/com_port.hpp"
#include "comm/port_ops.hpp"

// Where COM1..COM8 are found: base address, IRQ line, CPU interrupt vector.
struct UartPortEntry {
  std::uint16_t Base;
  std::uint8_t IRQ;
  std::uint8_t Vector;
};

constexpr std::array<UartPortEntry, 8> UartPortDefaults{{
    {0x03F8, 4, 0x0C},
    {0x02F8, 3, 0x0B},
    {0x03E8, 4, 0x0C},
    {0x02E8, 3, 0x0B},
    {0x4220, 3, 0x0B},
    {0x4228, 3, 0x0B},
    {0x5220, 3, 0x0B},
    {0x5228, 3, 0x0B},
}};
constexpr std::array<UartPortEntry, 2> Com34Ps2Layout{{{0x3220, 3, 0x0B}, {0x3228, 3, 0x0B}}};
constexpr std::array<UartPortEntry, 2> Com34AtLayout{{{0x03E8, 4, 0x0C}, {0x02E8, 3, 0x0B}}};

// Writes the UART driver's operations into all 29 PortDriver slots.
void InstallUart();

// Presence tests and chip detection.
bool CheckUartBits(std::uint16_t Base);
bool CheckIerWrite(std::uint16_t Base);
std::uint8_t DetectUart(std::uint16_t Base);  // 1..4 (UartType)

void SaveUart(std::uint16_t Base, PortState& State);
void RestoreUart(std::uint16_t Base, PortState& State);

// The driver's operations, as InstallUart puts them into PortDriver.
namespace uart_driver {
COMM_DECLARE_OPERATIONS(FULL)
}  // namespace uart_driver
