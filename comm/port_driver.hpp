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
namespace nodriver {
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
}  // namespace nodriver

// The table with the no-driver operation in every slot but GotError.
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
