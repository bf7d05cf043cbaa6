#pragma once
// The UART driver: an 8250-family UART programmed directly, with interrupt-driven rings.
#include <array>
#include <cstdint>

#include "comm/com_port.hpp"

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

extern std::array<UartPortEntry, 8> UartPortTable;  // starts as UartPortDefaults

// Which COM3/COM4 addresses an opening copies in: 0 PS/2, 1 AT, 2 PS/2 when IsPS2Machine
// says so else AT, anything else neither. SetUart on COM3 or COM4 makes it 3.
extern std::uint8_t Com34Layout;

// The flow characters a port opens with.
extern std::uint8_t DefaultXonChar;   // 0x11
extern std::uint8_t DefaultXoffChar;  // 0x13

// Writes the UART driver's operations into all 29 PortDriver slots.
void InstallUart();

// Presence tests and chip detection.
bool CheckUartBits(std::uint16_t Base);
bool CheckIerWrite(std::uint16_t Base);
std::uint8_t DetectUart(std::uint16_t Base);  // 1..4 (UartType)

void SaveUart(std::uint16_t Base, PortState& State);
void RestoreUart(std::uint16_t Base, PortState& State);

// The driver's operations, as InstallUart puts them into PortDriver.
namespace uart {
void InitPort(ComPortRef& P, std::uint8_t ComNum, std::int32_t Baud, std::uint8_t Parity,
              std::uint8_t DataBits, std::uint8_t StopBits, std::uint16_t InSize,
              std::uint16_t OutSize, std::uint16_t Options);
void InitPortKeep(ComPortRef& P, std::uint8_t ComNum, std::uint16_t InSize,
                  std::uint16_t OutSize);
void DonePort(ComPortRef& P);
void SetLine(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
             std::uint8_t StopBits);
void GetLine(ComPortRef P, std::int32_t& Baud, std::uint8_t& Parity, std::uint8_t& DataBits,
             std::uint8_t& StopBits, bool FromHardware);
void SetModem(ComPortRef P, bool DTR, bool RTS);
void GetModem(ComPortRef P, bool& DTR, bool& RTS);
void GetChar(ComPortRef P, std::uint8_t& Ch);
void PeekChar(ComPortRef P, std::uint8_t& Ch, std::uint16_t Index);
void PutChar(ComPortRef P, std::uint8_t Ch);
void StartTransmit(ComPortRef P);
bool CharReady(ComPortRef P);
bool TransmitReady(ComPortRef P);
void SendBreak(ComPortRef P);
void ActivatePort(ComPortRef P, bool SetVector);
void DeactivatePort(ComPortRef P, bool SetVector);
void SavePortState(ComPortRef P, PortState& S);
void RestorePortState(ComPortRef P, PortState& S);
std::uint8_t GetLineStatus(ComPortRef P);
std::uint8_t GetModemStatus(ComPortRef P);
void SetHWFlow(ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,
               std::uint16_t Options);
std::uint8_t HWFlowState(ComPortRef P);
void SetSWFlow(ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,
               std::uint8_t Options);
std::uint8_t SWFlowState(ComPortRef P);
void SetFlowChars(ComPortRef P, std::uint8_t XonChar, std::uint8_t XoffChar, bool Resume);
void GetBufferStatus(ComPortRef P, std::uint16_t& InFree, std::uint16_t& OutFree,
                     std::uint16_t& InUsed, std::uint16_t& OutUsed);
void PurgeBuffers(ComPortRef P, bool Input, bool Output);
void SetUart(std::uint8_t ComNum, std::uint16_t BaseAddr, std::uint8_t IRQ,
             std::uint8_t Vector);
}  // namespace uart
