// The program entry's wiring of the upward calls.
#include "module/hooks.hpp"

#include "door/environment.hpp"
#include "door/record_hooks.hpp"
#include "door/status_line.hpp"
#include "door/sysop_keys.hpp"
#include "door/watchdogs.hpp"
#include "module/player_record.hpp"
#include "terminal/door_hooks.hpp"

// Runs first in quilryMain, so the tables are filled before doorStartup. The two save hooks
// differ: watchdogRecordSave zeroes both state bytes before writing, while shutdownRecordSave
// writes the record as it stands, and only if loaded.
void installHooks() {
  doorHooks.clockTick = clockTickWhenOn;
  doorHooks.statusTick = statusTickWhenOn;
  doorHooks.timeLimitExit = timeLimitExit;
  doorHooks.carrierExit = carrierExit;
  doorHooks.keyboardTimeoutExit = keyboardTimeoutExit;
  doorHooks.sysopKey = sysopKey;
  doorHooks.giveUpTimeSlice = giveUpTimeSlice;
  recordHooks.watchdogSave = watchdogRecordSave;
  recordHooks.shutdownSave = shutdownRecordSave;
}
