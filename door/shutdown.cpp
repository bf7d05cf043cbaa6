// The end of a door session, and the exit procedure that makes every halt end with it.
#include <cstdint>

#include "comm/comm_layer.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "door/drop_file.hpp"
#include "door/environment.hpp"
#include "door/record_hooks.hpp"
#include "door/session.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"
#include "terminal/output.hpp"

void doorShutdown() {
  if (session.shutdownDone) return;
  session.shutdownDone = true;
  // The host's stop and hang-up requests wait until the port and console are put back.
  const pc::hw::SignalHold hold;
  const std::int32_t secs = SecsLeft(session.writeBackTimer);
  callLink.dropInfo.minutesLeft = static_cast<std::uint16_t>(secs > 0 ? secs / 60 : 0);
  if (session.dropFileRead) pc::run::report::minutesLeft(callLink.dropInfo.minutesLeft);
  // A failed write shows its message and the rest still runs; a failed record ends the
  // program with its DOS error once everything is put back.
  const std::uint16_t recordError =
      recordHooks.shutdownSave != nullptr ? recordHooks.shutdownSave() : 0;
  if (session.dropFileRead) writeDropFile();
  pc::console::writeLine("De-initializing Async Handler!");
  if (callLink.port != nullptr) {
    PurgeOutput(callLink.port);
    comm.PortDriver.RestorePortState(callLink.port, session.savedPortState);
    comm.PortDriver.DonePort(callLink.port);
  }
  restoreCursorShape();
  pc::dos::exitProc() = session.previousExitProc;
  pc::console::setTextAttr(7);
  pc::console::clrScr();
  if (recordError != 0) pc::dos::halt(recordError);
}

void doorExitProcedure() {
  pc::dos::exitProc() = session.previousExitProc;
  doorShutdown();
}

void returnToBbsExit() {
  pc::run::report::ending(pc::run::report::Ending::SysopKickOff);
  line("");
  line("Returning TO BBS, please stAND-by....");
  pc::dos::halt(0);
}
