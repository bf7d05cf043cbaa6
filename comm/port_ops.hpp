#pragma once
// The signature of each port operation, in slot order. The operations table and every
// driver declare their operations from these, so that each signature is written once:
// `op::CharReady CharReady;` in a driver declares that driver's CharReady.
#include <cstdint>

#include "comm/com_port.hpp"

namespace op {
using InitPort = void(ComPortRef& P, std::uint8_t ComNum, std::int32_t Baud, std::uint8_t Parity,
                      std::uint8_t DataBits, std::uint8_t StopBits, std::uint16_t InSize,
                      std::uint16_t OutSize, std::uint16_t Options);
using InitPortKeep = void(ComPortRef& P, std::uint8_t ComNum, std::uint16_t InSize,
                          std::uint16_t OutSize);
using DonePort = void(ComPortRef& P);
using SetLine = void(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
                     std::uint8_t StopBits);
using GetLine = void(ComPortRef P, std::int32_t& Baud, std::uint8_t& Parity, std::uint8_t& DataBits,
                     std::uint8_t& StopBits, bool FromHardware);
using SetModem = void(ComPortRef P, bool DTR, bool RTS);
using GetModem = void(ComPortRef P, bool& DTR, bool& RTS);
using GetChar = void(ComPortRef P, std::uint8_t& Ch);
using PeekChar = void(ComPortRef P, std::uint8_t& Ch, std::uint16_t Index);
using PutChar = void(ComPortRef P, std::uint8_t Ch);
using StartTransmit = void(ComPortRef P);
using CharReady = bool(ComPortRef P);
using TransmitReady = bool(ComPortRef P);
using SendBreak = void(ComPortRef P);
using ActivatePort = void(ComPortRef P, bool SetVector);
using DeactivatePort = void(ComPortRef P, bool SetVector);
using SavePortState = void(ComPortRef P, PortState& S);
using RestorePortState = void(ComPortRef P, PortState& S);
using GotError = void(ComPortRef P, std::uint16_t Code);
using GetLineStatus = std::uint8_t(ComPortRef P);
using GetModemStatus = std::uint8_t(ComPortRef P);
using SetHWFlow = void(ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,
                       std::uint16_t Options);
using HWFlowState = std::uint8_t(ComPortRef P);
using SetSWFlow = void(ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,
                       std::uint8_t Options);
using SWFlowState = std::uint8_t(ComPortRef P);
using SetFlowChars = void(ComPortRef P, std::uint8_t XonChar, std::uint8_t XoffChar, bool Resume);
using GetBufferStatus = void(ComPortRef P, std::uint16_t& InFree, std::uint16_t& OutFree,
                             std::uint16_t& InUsed, std::uint16_t& OutUsed);
using PurgeBuffers = void(ComPortRef P, bool Input, bool Output);
using SetUart = void(std::uint8_t ComNum, std::uint16_t BaseAddr, std::uint8_t IRQ,
                     std::uint8_t Vector);
}  // namespace op
