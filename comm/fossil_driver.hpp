#pragma once
// The FOSSIL driver: the line through a resident driver reached by interrupt 14h.
#include <array>
#include <cstdint>

#include "comm/com_port.hpp"
#include "pc/registers.hpp"

// The one register block of every FOSSIL call; what a call does not set keeps the value of
// the previous call.
extern pc::Registers FossilRegs;

// The driver information buffer of function 1Bh, filled with 0xFF before each call.
constexpr int FossilInfoSize = 21;
extern std::array<std::uint8_t, FossilInfoSize> FossilInfo;

// The 3-bit FOSSIL rate code of a rate (looked up by rate div 10), or -1 when it has none.
int BaudCode(std::int32_t Baud);
// The rate of a code 0..7.
std::int32_t BaudOfCode(int Code);

// Writes this driver's operations into 27 PortDriver slots; PeekChar and StartTransmit
// keep what they held.
void InstallFossil();

namespace fossil {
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
void PutChar(ComPortRef P, std::uint8_t Ch);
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
}  // namespace fossil
