#include "module/program_state.hpp"

#include "ansi/ansi.hpp"
#include "ansi/comm_link.hpp"
#include "comm/comm_layer.hpp"
#include "door/chat.hpp"
#include "door/door_session.hpp"
#include "door/environment.hpp"
#include "door/record_hooks.hpp"
#include "door/status_line.hpp"
#include "module/player_record.hpp"
#include "terminal/call_link.hpp"
#include "terminal/door_hooks.hpp"
#include "terminal/key_input.hpp"
#include "terminal/output.hpp"

// One line a record, each folder's in the order the folders stand; a record added to the
// program is added here (a layout test holds this list to the records declared).
void resetProgramState() {
  ansi = {};
  commLink = {};
  comm = {};
  callLink = {};
  doorHooks = {};
  keyInput = {};
  output = {};
  session = {};
  environment = {};
  recordHooks = {};
  statusLine = {};
  sysopChat = {};
  playerFile = {};
}
