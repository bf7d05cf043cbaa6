// Time used up, carrier gone, no key from the caller: save the record, tell the sysop,
// halt. The caller is sent nothing more.
#include "door/watchdogs.hpp"

#include <string_view>

#include "door/record_hooks.hpp"
#include "pc/dos.hpp"
#include "pc/console.hpp"
#include "pc/hw.hpp"
#include "pc/run.hpp"

namespace {

[[noreturn]] void watchdogExit(std::string_view message, pc::report::Ending ending) {
  pc::report::ending(ending);
  if (recordHooks.watchdogSave != nullptr) recordHooks.watchdogSave();
  pc::console::writeLine("");
  pc::console::writeLine(message);
  pc::console::writeLine("");
  pc::delay(1000);
  pc::halt(0);
}

}  // namespace

void timeLimitExit() {
  watchdogExit("(*** Time limit exceeded ***)", pc::report::Ending::TimeLimit);
}
void carrierExit() {
  watchdogExit("Carrier Dropped, returning TO BBS.", pc::report::Ending::CarrierLost);
}
void keyboardTimeoutExit() {
  watchdogExit("Keyboard Timeout!", pc::report::Ending::KeyboardTimeout);
}
