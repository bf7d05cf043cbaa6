// The key wait: polls the port and the console keyboard, runs the watchdogs and the status
// line, hands function keys to the sysop and gives idle time away now and then.
#include "terminal/key_input.hpp"

#include <cstdint>

#include "comm/comm_layer.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "comm/timers.hpp"
#include "pc/console.hpp"
#include "pc/hw.hpp"
#include "terminal/call_link.hpp"
#include "terminal/door_hooks.hpp"
#include "terminal/output.hpp"

void getKey(std::uint8_t& key) {
  if (!callLink.localMode && TimerExpired(callLink.keyboardTimer))
    runDoorHook(doorHooks.keyboardTimeoutExit);
  output.lineCount = 1;
  do {
    key = 0;
    waitKey(key);
    // A console key already waiting wins over the caller's key just received. After a
    // console key, one still waiting is the sysop's next key: it is left for the next wait
    // rather than dropping the one just read.
    if (keyInput.lastKeyRemote && pc::console::keyPressed()) readLocalKey(key);
  } while (key == 0);
}

void waitKey(std::uint8_t& key) {
  keyInput.statusCalls = 0;
  std::uint8_t k = 0;
  key = 0;
  keyInput.lastKeyRemote = false;
  while (key == 0) {
    if (!callLink.localMode && readRemoteChar(k)) keyInput.lastKeyRemote = true;
    if (pc::console::keyPressed()) readLocalKey(k);
    if (k != 0)
      key = k;
    else if (keyInput.statusCalls % 100 == 99)
      runDoorHook(doorHooks.giveUpTimeSlice);
    else
      pc::hw::idle();  // the pace of the poll: wait for input or a tick instead of spinning
    runDoorHook(doorHooks.statusTick);
    runDoorHook(doorHooks.clockTick);
  }
}

void readLocalKey(std::uint8_t& key) {
  key = pc::console::readKey();
  if (key == 0 && pc::console::keyPressed()) {
    const std::uint8_t scan = pc::console::readKey();
    if (doorHooks.sysopKey != nullptr) doorHooks.sysopKey(key, scan);
  }
}

bool readRemoteChar(std::uint8_t& ch) {
  keyInput.statusCalls = static_cast<std::int16_t>(keyInput.statusCalls + 1);
  runDoorHook(doorHooks.clockTick);
  runDoorHook(doorHooks.statusTick);
  if (!callLink.localMode && !CarrierDetect(callLink.port)) runDoorHook(doorHooks.carrierExit);
  if (TimerExpired(callLink.timeLimitTimer)) runDoorHook(doorHooks.timeLimitExit);
  bool result = false;
  if (!callLink.localMode && comm.PortDriver.CharReady(callLink.port)) {
    comm.PortDriver.GetChar(callLink.port, ch);
    if (commLink.ComStatus != 0) {
      // The character still counts; what else waits after a line error is dropped.
      pc::console::writeLine("");
      pc::console::writeLine("\r\nLineError");
      PurgeInput(callLink.port);
    }
    result = true;
    SetTimerSecs(callLink.keyboardTimer, keyInput.keyboardTimeoutSecs);
  }
  if (!callLink.localMode && TimerExpired(callLink.keyboardTimer))
    runDoorHook(doorHooks.keyboardTimeoutExit);
  return result;
}
