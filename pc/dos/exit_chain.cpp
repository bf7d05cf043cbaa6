// Halting and the chain of exit procedures.
#include "pc/dos/dos.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"

namespace pc {

namespace {
ExitProc exitProcedure = nullptr;
int currentExitCode = 0;
bool chainRunning = false;
}  // namespace

ExitProc& exitProc() { return exitProcedure; }

int exitCode() { return currentExitCode; }

void halt(int code) {
  currentExitCode = code;
  throw Halt{code};
}

namespace core {

void resetExitChain() {
  exitProcedure = nullptr;
  currentExitCode = 0;
  chainRunning = false;
}

void setExitCode(int code) { currentExitCode = code; }

void runExitChain() {
  struct Running {
    Running() { chainRunning = true; }
    ~Running() { chainRunning = false; }
  } running;
  while (ExitProc proc = exitProcedure) {
    exitProcedure = nullptr;
    try {
      proc();
    } catch (const Halt& h) {
      // The procedure ends here; whatever it left in exitProc still runs.
      currentExitCode = h.code;
    }
  }
}

bool halting() { return chainRunning; }

}  // namespace core

}  // namespace pc
