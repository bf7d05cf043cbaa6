// Start-up and exit of the communications layer.
#include "comm/comm_init.hpp"

#include "ansi/ansi.hpp"
#include "comm/port_driver.hpp"
#include "comm/port_table.hpp"
#include "comm/timers.hpp"
#include "comm/uart_isr.hpp"
#include "pc/dos.hpp"
#include "pc/hw.hpp"

namespace {

pc::ExitProc previousExit = nullptr;

}  // namespace

void CommInit() {
  ansiReset();
  clearHook = consoleClearWindow;
  bellHook = speakerBell;
  SetupIsrEntries();
  PortDriver.GotError = GotError;
  InstallDefaults();
  PortTable.fill(nullptr);
  previousExit = pc::exitProc();
  pc::exitProc() = CommExit;
  AnsiReply = nodriver::PutChar;
  AnsiPort = nullptr;
  TickSource = pc::tickCount;
}

void CommExit() {
  pc::exitProc() = previousExit;
  previousExit = nullptr;
  for (int k = 1; k <= PortTableSize; ++k) {
    // Each port is closed by the driver that opened it, whichever is installed now.
    if (PortTable[k] != nullptr && PortTable[k]->DoneProc != nullptr)
      PortTable[k]->DoneProc(PortTable[k]);
  }
}
