// The operations table, the drivers' common GotError and the installer of the no-driver
// operations.
#include "comm/port_driver.hpp"

#include "comm/comm_init.hpp"

void GotError(ComPortRef, std::uint16_t Code) { ComStatus = Code; }

namespace {
constexpr PortDriverTable NoDriverTable{
    nodriver::InitPort,       nodriver::InitPortKeep,     nodriver::DonePort,
    nodriver::SetLine,        nodriver::GetLine,          nodriver::SetModem,
    nodriver::GetModem,       nodriver::GetChar,          nodriver::PeekChar,
    nodriver::PutChar,        nodriver::StartTransmit,    nodriver::CharReady,
    nodriver::TransmitReady,  nodriver::SendBreak,        nodriver::ActivatePort,
    nodriver::DeactivatePort, nodriver::SavePortState,    nodriver::RestorePortState,
    GotError,                 nodriver::GetLineStatus,    nodriver::GetModemStatus,
    nodriver::SetHWFlow,      nodriver::HWFlowState,      nodriver::SetSWFlow,
    nodriver::SWFlowState,    nodriver::SetFlowChars,     nodriver::GetBufferStatus,
    nodriver::PurgeBuffers,   nodriver::SetUart,
};
}  // namespace

// Holds the no-driver operations from the start, so that a call made before CommInit
// answers 8905 rather than jumping nowhere.
PortDriverTable PortDriver = NoDriverTable;

void InstallDefaults() {
  const auto keep = PortDriver.GotError;
  PortDriver = NoDriverTable;
  PortDriver.GotError = keep;
}
