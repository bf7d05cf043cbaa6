// Puts the UART driver into the operations table.
#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"

void InstallUart() {
  comm.PortDriver = {
      .InitPort = uart_driver::InitPort,
      .InitPortKeep = uart_driver::InitPortKeep,
      .DonePort = uart_driver::DonePort,
      .SetLine = uart_driver::SetLine,
      .GetLine = uart_driver::GetLine,
      .SetModem = uart_driver::SetModem,
      .GetModem = uart_driver::GetModem,
      .GetChar = uart_driver::GetChar,
      .PeekChar = uart_driver::PeekChar,
      .PutChar = uart_driver::PutChar,
      .StartTransmit = uart_driver::StartTransmit,
      .CharReady = uart_driver::CharReady,
      .TransmitReady = uart_driver::TransmitReady,
      .SendBreak = uart_driver::SendBreak,
      .ActivatePort = uart_driver::ActivatePort,
      .DeactivatePort = uart_driver::DeactivatePort,
      .SavePortState = uart_driver::SavePortState,
      .RestorePortState = uart_driver::RestorePortState,
      .GotError = GotError,
      .GetLineStatus = uart_driver::GetLineStatus,
      .GetModemStatus = uart_driver::GetModemStatus,
      .SetHWFlow = uart_driver::SetHWFlow,
      .HWFlowState = uart_driver::HWFlowState,
      .SetSWFlow = uart_driver::SetSWFlow,
      .SWFlowState = uart_driver::SWFlowState,
      .SetFlowChars = uart_driver::SetFlowChars,
      .GetBufferStatus = uart_driver::GetBufferStatus,
      .PurgeBuffers = uart_driver::PurgeBuffers,
      .SetUart = uart_driver::SetUart,
  };
}
