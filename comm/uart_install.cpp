// Puts the UART driver into the operations table.
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"

void InstallUart() {
  PortDriver = PortDriverTable{
      uart::InitPort,       uart::InitPortKeep,     uart::DonePort,
      uart::SetLine,        uart::GetLine,          uart::SetModem,
      uart::GetModem,       uart::GetChar,          uart::PeekChar,
      uart::PutChar,        uart::StartTransmit,    uart::CharReady,
      uart::TransmitReady,  uart::SendBreak,        uart::ActivatePort,
      uart::DeactivatePort, uart::SavePortState,    uart::RestorePortState,
      GotError,             uart::GetLineStatus,    uart::GetModemStatus,
      uart::SetHWFlow,      uart::HWFlowState,      uart::SetSWFlow,
      uart::SWFlowState,    uart::SetFlowChars,     uart::GetBufferStatus,
      uart::PurgeBuffers,   uart::SetUart,
  };
}
