#pragma once
// The table of port operations. One driver's operations are installed at a time; every
// operation but SetUart takes the port it works on first. Characters are bytes.
#include <cstdint>

#include "comm/com_port.hpp"

struct PortDriverTable {
  void (*InitPort)(ComPortRef& P, std::uint8_t ComNum, std::int32_t Baud, std::uint8_t Parity,
                   std::uint8_t DataBits, std::uint8_t StopBits, std::uint16_t InSize,
                   std::uint16_t OutSize, std::uint16_t Options);                        // 0
  void (*InitPortKeep)(ComPortRef& P, std::uint8_t ComNum, std::uint16_t InSize,
                       std::uint16_t OutSize);                                           // 1
  void (*DonePort)(ComPortRef& P);                                                       // 2
  void (*SetLine)(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
                  std::uint8_t StopBits);                                                // 3
  void (*GetLine)(ComPortRef P, std::int32_t& Baud, std::uint8_t& Parity,
                  std::uint8_t& DataBits, std::uint8_t& StopBits, bool FromHardware);    // 4
  void (*SetModem)(ComPortRef P, bool DTR, bool RTS);                                    // 5
  void (*GetModem)(ComPortRef P, bool& DTR, bool& RTS);                                  // 6
  void (*GetChar)(ComPortRef P, std::uint8_t& Ch);                                       // 7
  void (*PeekChar)(ComPortRef P, std::uint8_t& Ch, std::uint16_t Index);                 // 8
  void (*PutChar)(ComPortRef P, std::uint8_t Ch);                                        // 9
  void (*StartTransmit)(ComPortRef P);                                                   // 10
  bool (*CharReady)(ComPortRef P);                                                       // 11
  bool (*TransmitReady)(ComPortRef P);                                                   // 12
  void (*SendBreak)(ComPortRef P);                                                       // 13
  void (*ActivatePort)(ComPortRef P, bool SetVector);                                    // 14
  void (*DeactivatePort)(ComPortRef P, bool SetVector);                                  // 15
  void (*SavePortState)(ComPortRef P, PortState& S);                                     // 16
  void (*RestorePortState)(ComPortRef P, PortState& S);                                  // 17
  void (*GotError)(ComPortRef P, std::uint16_t Code);                                    // 18
  std::uint8_t (*GetLineStatus)(ComPortRef P);                                           // 19
  std::uint8_t (*GetModemStatus)(ComPortRef P);                                          // 20
  void (*SetHWFlow)(ComPortRef P, bool Enable, std::uint16_t StopLevel,
                    std::uint16_t StartLevel, std::uint16_t Options);                    // 21
  std::uint8_t (*HWFlowState)(ComPortRef P);                                             // 22
  void (*SetSWFlow)(ComPortRef P, bool Enable, std::uint16_t StopLevel,
                    std::uint16_t StartLevel, std::uint8_t Options);                     // 23
  std::uint8_t (*SWFlowState)(ComPortRef P);                                             // 24
  void (*SetFlowChars)(ComPortRef P, std::uint8_t XonChar, std::uint8_t XoffChar,
                       bool Resume);                                                     // 25
  void (*GetBufferStatus)(ComPortRef P, std::uint16_t& InFree, std::uint16_t& OutFree,
                          std::uint16_t& InUsed, std::uint16_t& OutUsed);                // 26
  void (*PurgeBuffers)(ComPortRef P, bool Input, bool Output);                           // 27
  void (*SetUart)(std::uint8_t ComNum, std::uint16_t BaseAddr, std::uint8_t IRQ,
                  std::uint8_t Vector);                                                  // 28
};

constexpr int PortDriverSlots = 29;

extern PortDriverTable PortDriver;

// The GotError common to both drivers: ComStatus := Code.
void GotError(ComPortRef P, std::uint16_t Code);

// The operations that fill the table before a driver is installed: each sets ComStatus
// to 8905 and touches none of its var arguments; those with a result answer 0.
namespace nodriver {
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
}  // namespace nodriver
