// QUILRY's main program: the components' start-up, the door session, the visit.
#include "module/program.hpp"

#include "comm/comm_init.hpp"
#include "comm/memory.hpp"
#include "door/session.hpp"
#include "module/hooks.hpp"
#include "module/player_record.hpp"
#include "module/scenes.hpp"

void quilryMain() {
  // The console is the PC layer's and is up before this runs.
  installHooks();
  installMemoryHandler();
  CommInit();
  setProgramName(moduleName);
  setProgramVersion(moduleVersion);
  doorStartup();
  readPlayerRecord();
  approachScene();
  // Only the menu's fall-through gets here; its pause has shut the door already.
  writePlayerRecord();
  doorShutdown();
}
