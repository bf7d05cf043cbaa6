// Halting and the chain of exit procedures.
#include "pc/dos/dos.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"

namespace pc::dos {

namespace {
struct ExitChain {
  ExitProc exitProcedure = nullptr;
  int currentExitCode = 0;
  bool chainRunning = false;
};
ExitChain state;
}  // namespace

ExitProc& exitProc() { return state.exitProcedure; }

int exitCode() { return state.currentExitCode; }

void halt(int code) {
  state.currentExitCode = code;
  throw Halt{code};
}

namespace core {

void resetExitChain() { state = {}; }

void setExitCode(int code) { state.currentExitCode = code; }

void runExitChain() {
  struct Running {
    Running() { state.chainRunning = true; }
    ~Running() { state.chainRunning = false; }
  } running;
  while (ExitProc proc = state.exitProcedure) {
    state.exitProcedure = nullptr;
    try {
      proc();
    } catch (const Halt& h) {
      // The procedure ends here; whatever it left in exitProc still runs.
      state.currentExitCode = h.code;
    }
  }
}

bool halting() { return state.chainRunning; }

}  // namespace core

}  // namespace pc::dos
