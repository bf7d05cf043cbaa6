// Puts the UART driver into the operations table.
#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"

// Replaces the whole operations table in comm.PortDriver, so that calls made through the table
// reach the UART routines. It opens no port and touches no hardware; that starts when InitPort or
// InitPortKeep is called.
void InstallUart() {
  // The braces build a complete new table, so an operation left out here would not keep its
  // earlier entry. GotError is the one entry taken from outside the uart namespace.
  comm.PortDriver = {
      .InitPort = uart::InitPort,
      .InitPortKeep = uart::InitPortKeep,
      .DonePort = uart::DonePort,
      .SetLine = uart::SetLine,
      .GetLine = uart::GetLine,
      .SetModem = uart::SetModem,
      .GetModem = uart::GetModem,
      .GetChar = uart::GetChar,
      .PeekChar = uart::PeekChar,
      .PutChar = uart::PutChar,
      .StartTransmit = uart::StartTransmit,
      .CharReady = uart::CharReady,
      .TransmitReady = uart::TransmitReady,
      .SendBreak = uart::SendBreak,
      .ActivatePort = uart::ActivatePort,
      .DeactivatePort = uart::DeactivatePort,
      .SavePortState = uart::SavePortState,
      .RestorePortState = uart::RestorePortState,
      .GotError = GotError,
      .GetLineStatus = uart::GetLineStatus,
      .GetModemStatus = uart::GetModemStatus,
      .SetHWFlow = uart::SetHWFlow,
      .HWFlowState = uart::HWFlowState,
      .SetSWFlow = uart::SetSWFlow,
      .SWFlowState = uart::SWFlowState,
      .SetFlowChars = uart::SetFlowChars,
      .GetBufferStatus = uart::GetBufferStatus,
      .PurgeBuffers = uart::PurgeBuffers,
      .SetUart = uart::SetUart,
  };
}
