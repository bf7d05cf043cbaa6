#pragma once
// The table of port operations. One driver's operations are installed at a time; every
// operation but SetUart takes the port it works on first. Characters are bytes.
#include <cstdint>

#include "comm/com_port.hpp"
#include "comm/port_ops.hpp"

struct PortDriverTable {
  // Takes no room and cannot be given a value, so the table is filled by slot name only:
  // a list by position does not compile. Slots that share a signature (CharReady and
  // TransmitReady, say) would otherwise take each other's operation without a word.
  struct FilledByName {
    explicit FilledByName() = default;
  };
  [[no_unique_address]] FilledByName byName{};

  op::InitPort* InitPort;                  // 0
  op::InitPortKeep* InitPortKeep;          // 1
  op::DonePort* DonePort;                  // 2
  op::SetLine* SetLine;                    // 3
  op::GetLine* GetLine;                    // 4
  op::SetModem* SetModem;                  // 5
  op::GetModem* GetModem;                  // 6
  op::GetChar* GetChar;                    // 7
  op::PeekChar* PeekChar;                  // 8
  op::PutChar* PutChar;                    // 9
  op::StartTransmit* StartTransmit;        // 10
  op::CharReady* CharReady;                // 11
  op::TransmitReady* TransmitReady;        // 12
  op::SendBreak* SendBreak;                // 13
  op::ActivatePort* ActivatePort;          // 14
  op::DeactivatePort* DeactivatePort;      // 15
  op::SavePortState* SavePortState;        // 16
  op::RestorePortState* RestorePortState;  // 17
  op::GotError* GotError;                  // 18
  op::GetLineStatus* GetLineStatus;        // 19
  op::GetModemStatus* GetModemStatus;      // 20
  op::SetHWFlow* SetHWFlow;                // 21
  op::HWFlowState* HWFlowState;            // 22
  op::SetSWFlow* SetSWFlow;                // 23
  op::SWFlowState* SWFlowState;            // 24
  op::SetFlowChars* SetFlowChars;          // 25
  op::GetBufferStatus* GetBufferStatus;    // 26
  op::PurgeBuffers* PurgeBuffers;          // 27
  op::SetUart* SetUart;                    // 28
};

constexpr int PortDriverSlots = 29;
static_assert(sizeof(PortDriverTable) == PortDriverSlots * sizeof(op::DonePort*),
              "one code pointer a slot and nothing else");

// The GotError common to both drivers: ComStatus := Code.
op::GotError GotError;

// The operations that fill the table before a driver is installed: each sets ComStatus
// to 8905 and touches none of its var arguments; those with a result answer 0. There is
// no no-driver GotError: the common one serves from the start.
namespace no_driver {
op::InitPort InitPort;
op::InitPortKeep InitPortKeep;
op::DonePort DonePort;
op::SetLine SetLine;
op::GetLine GetLine;
op::SetModem SetModem;
op::GetModem GetModem;
op::GetChar GetChar;
op::PeekChar PeekChar;
op::PutChar PutChar;
op::StartTransmit StartTransmit;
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
}  // namespace no_driver

// The table with the no-driver operation in every slot but GotError.
constexpr PortDriverTable noDriverTable(op::GotError* gotError) {
  return {
      .InitPort = no_driver::InitPort,
      .InitPortKeep = no_driver::InitPortKeep,
      .DonePort = no_driver::DonePort,
      .SetLine = no_driver::SetLine,
      .GetLine = no_driver::GetLine,
      .SetModem = no_driver::SetModem,
      .GetModem = no_driver::GetModem,
      .GetChar = no_driver::GetChar,
      .PeekChar = no_driver::PeekChar,
      .PutChar = no_driver::PutChar,
      .StartTransmit = no_driver::StartTransmit,
      .CharReady = no_driver::CharReady,
      .TransmitReady = no_driver::TransmitReady,
      .SendBreak = no_driver::SendBreak,
      .ActivatePort = no_driver::ActivatePort,
      .DeactivatePort = no_driver::DeactivatePort,
      .SavePortState = no_driver::SavePortState,
      .RestorePortState = no_driver::RestorePortState,
      .GotError = gotError,
      .GetLineStatus = no_driver::GetLineStatus,
      .GetModemStatus = no_driver::GetModemStatus,
      .SetHWFlow = no_driver::SetHWFlow,
      .HWFlowState = no_driver::HWFlowState,
      .SetSWFlow = no_driver::SetSWFlow,
      .SWFlowState = no_driver::SWFlowState,
      .SetFlowChars = no_driver::SetFlowChars,
      .GetBufferStatus = no_driver::GetBufferStatus,
      .PurgeBuffers = no_driver::PurgeBuffers,
      .SetUart = no_driver::SetUart,
  };
}
