// The operations table, the drivers' common GotError and the installer of the no-driver
// operations.
#include "comm/port_driver.hpp"

#include "comm/comm_init.hpp"

void GotError(ComPortRef, std::uint16_t Code) { ComStatus = Code; }

namespace {
constexpr PortDriverTable noDriverTable(op::GotError* gotError) {
  return {
      .InitPort = nodriver::InitPort,
      .InitPortKeep = nodriver::InitPortKeep,
      .DonePort = nodriver::DonePort,
      .SetLine = nodriver::SetLine,
      .GetLine = nodriver::GetLine,
      .SetModem = nodriver::SetModem,
      .GetModem = nodriver::GetModem,
      .GetChar = nodriver::GetChar,
      .PeekChar = nodriver::PeekChar,
      .PutChar = nodriver::PutChar,
      .StartTransmit = nodriver::StartTransmit,
      .CharReady = nodriver::CharReady,
      .TransmitReady = nodriver::TransmitReady,
      .SendBreak = nodriver::SendBreak,
      .ActivatePort = nodriver::ActivatePort,
      .DeactivatePort = nodriver::DeactivatePort,
      .SavePortState = nodriver::SavePortState,
      .RestorePortState = nodriver::RestorePortState,
      .GotError = gotError,
      .GetLineStatus = nodriver::GetLineStatus,
      .GetModemStatus = nodriver::GetModemStatus,
      .SetHWFlow = nodriver::SetHWFlow,
      .HWFlowState = nodriver::HWFlowState,
      .SetSWFlow = nodriver::SetSWFlow,
      .SWFlowState = nodriver::SWFlowState,
      .SetFlowChars = nodriver::SetFlowChars,
      .GetBufferStatus = nodriver::GetBufferStatus,
      .PurgeBuffers = nodriver::PurgeBuffers,
      .SetUart = nodriver::SetUart,
  };
}
}  // namespace

// Holds the no-driver operations from the start, so that a call made before CommInit
// answers 8905 rather than jumping nowhere.
constinit PortDriverTable PortDriver = noDriverTable(GotError);

void InstallDefaults() { PortDriver = noDriverTable(PortDriver.GotError); }
