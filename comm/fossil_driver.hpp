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
op::InitPort InitPort;
op::InitPortKeep InitPortKeep;
op::DonePort DonePort;
op::SetLine SetLine;
op::GetLine GetLine;
op::SetModem SetModem;
op::GetModem GetModem;
op::GetChar GetChar;
op::PutChar PutChar;
op::CharReady CharReady;
op::TransmitReady TransmitReady;
op::SendBreak SendBreak;
op::ActivatePort ActivatePort;
op::DeactivatePort DeactivatePort;
op::SavePortState SavePortState;
op::RestorePortState RestorePortState;
op::GetLineStatus GetLineStatus;
op::GetModemStatus GetModemStatus;
op::SetHWFlow SetHWFlow;
op::HWFlowState HWFlowState;
op::SetSWFlow SetSWFlow;
op::SWFlowState SWFlowState;
op::SetFlowChars SetFlowChars;
op::GetBufferStatus GetBufferStatus;
op::PurgeBuffers PurgeBuffers;
op::SetUart SetUart;
}  // namespace fossil_driver
