// Flow-control settings and states, buffer status and purge of a UART port.
#include "comm/memory.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

namespace {
// Turns flow-control options into the masks and levels that the interrupt service and GetChar act
// on, and reports or clears what they have built up. The receive side compares InCount with the
// stop and start levels; TransmitNext tests the watch masks and XoffReceived before each byte it
// sends. As the service can run between two statements, related fields are changed or read with
// interrupts disabled. A refused setting returns before any field of the flow control is changed.
constexpr std::uint16_t MinLevel = 10;

// Both state operations answer on one scale.
std::uint8_t flowState(bool on, bool weHeld, bool remoteHeld) {
  // 0 is off, 1 flowing, 2 held by the remote, 3 the remote held by us, 4 both. The test for both
  // comes first, since either single test would also accept that case.
  if (!on) return 0;
  if (weHeld && remoteHeld) return 4;
  if (remoteHeld) return 2;
  if (weHeld) return 3;
  return 1;
}
}  // namespace

namespace uart_driver {

void SetHWFlow(ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,
               std::uint16_t Options) {
  commLink.ComStatus = comerr::Ok;
  if (!Enable) {
    // With both masks 0 the service drops no line, and the line test in TransmitNext can find no
    // difference.
    P->HWLineMask = 0;
    P->HWWatchMask = 0;
    return;
  }
  if (Options == 0) {
    GotError(P, comerr::NoFlowLines);
    return;
  }
  // Levels count only when our own lines hold the remote; options that just watch its lines skip
  // this check.
  if ((Options & hwflow::HoldLines) != 0 &&
      (!inRange(StopLevel, MinLevel, P->InSize) || !inRange(StartLevel, MinLevel, StopLevel))) {
    GotError(P, comerr::BadFlowLevels);
    return;
  }
  std::uint8_t lineMask = 0, lineNormal = 0, watchMask = 0, watchLevel = 0;
  if ((Options & hwflow::HoldDtr) != 0) {
    lineMask |= pc::dev::mcr::DTR;
    if ((Options & hwflow::DtrDropped) == 0) lineNormal |= pc::dev::mcr::DTR;
  }
  if ((Options & hwflow::HoldRts) != 0) {
    lineMask |= pc::dev::mcr::RTS;
    if ((Options & hwflow::RtsDropped) == 0) lineNormal |= pc::dev::mcr::RTS;
  }
  // TransmitNext XORs the modem status with watchLevel under watchMask. Watching CTS without
  // CtsAbsent sets the bit in both, so a dropped CTS differs and holds the sender; with CtsAbsent
  // a raised CTS does.
  if ((Options & hwflow::WatchDsr) != 0) {
    watchMask |= pc::dev::msr::DSR;
    if ((Options & hwflow::DsrAbsent) == 0) watchLevel |= pc::dev::msr::DSR;
  }
  if ((Options & hwflow::WatchCts) != 0) {
    watchMask |= pc::dev::msr::CTS;
    if ((Options & hwflow::CtsAbsent) == 0) watchLevel |= pc::dev::msr::CTS;
  }
  // Changed as one set: a byte arriving halfway would be judged by a new mask against an old
  // level.
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  P->HWLineMask = lineMask;
  P->HWLineNormal = lineNormal;
  P->HWWatchMask = watchMask;
  P->HWWatchLevel = watchLevel;
  P->HWStopLevel = StopLevel;
  P->HWStartLevel = StartLevel;
  pc::hw::restoreFlags(f);
}

std::uint8_t HWFlowState(ComPortRef P) {
  // TxHeld is set when TransmitNext tries to send, so this tells how the last attempt ended, not
  // how the lines stand now.
  return flowState(P->HWLineMask != 0 || P->HWWatchMask != 0, P->RxHeld,
                   P->TxHeld == txheld::ByLines);
}

void SetSWFlow(ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,
               std::uint8_t Options) {
  commLink.ComStatus = comerr::Ok;
  if (!Enable) {
    // The Xoff flags may stay set, but without options SWFlowState answers 0 and TransmitNext
    // ignores them.
    P->SWFlowOptions = 0;
    return;
  }
  if ((Options & swflow::Receive) != 0 &&
      (!inRange(StopLevel, MinLevel, P->InSize) || !inRange(StartLevel, MinLevel, StopLevel))) {
    GotError(P, comerr::BadFlowLevels);
    return;
  }
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  P->SWFlowOptions = Options;
  P->SWStopLevel = StopLevel;
  P->SWStartLevel = StartLevel;
  P->XoffReceived = false;
  P->XoffSent = false;
  pc::hw::restoreFlags(f);
}

std::uint8_t SWFlowState(ComPortRef P) {
  return flowState(P->SWFlowOptions != 0, P->XoffSent, P->XoffReceived);
}

void SetFlowChars(ComPortRef P, std::uint8_t XonChar, std::uint8_t XoffChar, bool Resume) {
  if (Resume && P->XoffReceived) {
    // Cleared before the restart, as TransmitNext would otherwise return at this very flag.
    P->XoffReceived = false;
    if (P->OutCount > 0) StartTransmit(P);
  }
  // Equal characters are ignored without an error: the service tests for Xoff first, so such an
  // Xon would never be recognised.
  if (XonChar != XoffChar) {
    P->XonChar = XonChar;
    P->XoffChar = XoffChar;
  }
}

void GetBufferStatus(ComPortRef P, std::uint16_t& InFree, std::uint16_t& OutFree,
                     std::uint16_t& InUsed, std::uint16_t& OutUsed) {
  // Both counts are copied at one moment and the free space is worked out from the copies, so used
  // and free add up to the ring size: 300 used of 2048 leaves 1748.
  const pc::hw::FlagState f = pc::hw::saveAndDisable();
  InUsed = P->InCount;
  OutUsed = P->OutCount;
  pc::hw::restoreFlags(f);
  InFree = static_cast<std::uint16_t>(P->InSize - InUsed);
  OutFree = static_cast<std::uint16_t>(P->OutSize - OutUsed);
}

void PurgeBuffers(ComPortRef P, bool Input, bool Output) {
  if (Input) {
    pc::hw::FlagState f = pc::hw::saveAndDisable();
    // The tail moves to the head, so the service goes on storing where it was. Equal pointers can
    // also mean a full ring; InCount decides which.
    P->InTail = P->InHead;
    P->InCount = 0;
    pc::hw::restoreFlags(f);
    // GetChar lifts a hold only after taking a byte. With the ring now empty and the remote held,
    // none might come, so the hold is lifted here. SetModem sets both lines, hence each call
    // passes on the other line's present state.
    if (P->RxHeld) {
      P->RxHeld = false;
      if ((P->HWLineMask & pc::dev::mcr::DTR) != 0)
        SetModem(P, (P->HWLineNormal & pc::dev::mcr::DTR) != 0,
                 (P->ModemControl & pc::dev::mcr::RTS) != 0);
      if ((P->HWLineMask & pc::dev::mcr::RTS) != 0)
        SetModem(P, (P->ModemControl & pc::dev::mcr::DTR) != 0,
                 (P->HWLineNormal & pc::dev::mcr::RTS) != 0);
    }
    if (P->SWFlowOptions != 0 && P->XoffSent) {
      P->XoffSent = false;
      PutChar(P, P->XonChar);
    }
  }
  if (Output) {
    const pc::hw::FlagState f = pc::hw::saveAndDisable();
    // Bytes already handed to the chip still go out.
    P->OutTail = P->OutHead;
    P->OutCount = 0;
    pc::hw::restoreFlags(f);
  }
}

}  // namespace uart_driver
