// Time used up, carrier gone, no key from the caller: save the record, tell the sysop,
// halt. The caller is sent nothing more.
#include "door/watchdogs.hpp"

#include <string_view>

#include "door/record_hooks.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/hw.hpp"
#include "pc/run.hpp"

namespace {

[[noreturn]] void watchdogExit(std::string_view message, pc::run::report::Ending ending) {
  pc::run::report::ending(ending);
  if (recordHooks.watchdogSave != nullptr) recordHooks.watchdogSave();
  pc::console::writeLine("");
  pc::console::writeLine(message);
  pc::console::writeLine("");
  pc::hw::delay(1000);
  pc::dos::halt(0);
}

}  // namespace

void timeLimitExit() {
  watchdogExit("(*** Time limit exceeded ***)", pc::run::report::Ending::TimeLimit);
}
void carrierExit() {
  watchdogExit("Carrier Dropped, returning TO BBS.", pc::run::report::Ending::CarrierLost);
}
void keyboardTimeoutExit() {
  watchdogExit("Keyboard Timeout!", pc::run::report::Ending::KeyboardTimeout);
}
