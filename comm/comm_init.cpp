// Start-up and exit of the communications layer.
#include "comm/comm_init.hpp"

#include "ansi/ansi.hpp"
#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/port_table.hpp"
#include "comm/timers.hpp"
#include "comm/uart_isr.hpp"
#include "pc/dos.hpp"
#include "pc/hw.hpp"

void CommInit() {
  ansiReset();
  ansi.clearHook = consoleClearWindow;
  ansi.bellHook = speakerBell;
  SetupIsrEntries();
  comm.PortDriver.GotError = GotError;
  InstallDefaults();
  comm.PortTable.fill(nullptr);
  comm.previousExit = pc::dos::exitProc();
  pc::dos::exitProc() = CommExit;
  commLink.AnsiReply = no_driver::PutChar;
  commLink.AnsiPort = nullptr;
  comm.TickSource = pc::hw::tickCount;
}

void CommExit() {
  pc::dos::exitProc() = comm.previousExit;
  comm.previousExit = nullptr;
  for (int k = 1; k <= PortTableSize; ++k) {
    // Each port is closed by the driver that opened it, whichever is installed now.
    if (comm.PortTable[k] != nullptr && comm.PortTable[k]->DoneProc != nullptr)
      comm.PortTable[k]->DoneProc(comm.PortTable[k]);
  }
}
