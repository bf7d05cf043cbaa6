// The host's signals as requests pending for the next delivery point, and the holds that
// make a stop or a hang-up wait.
#include "pc/hw/signals.hpp"

#include <csignal>

#include "pc/hw/clock.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/signal_requests.hpp"

namespace pc::hw {

namespace core {

std::atomic<bool> signalPending{false};
PendingRequests pending;

namespace {
int holds = 0;
void (*signalService)() = nullptr;
}  // namespace

void onSignal(int signo) {
  switch (signo) {
    case SIGHUP: pending.hangup.store(true); break;
    case SIGTERM:
    case SIGINT: pending.terminate.store(true); break;
    case SIGUSR1: pending.dump.store(true); break;
    default: return;
  }
  // Raised after the request itself, so a delivery point that sees this flag also finds what was
  // asked. An unhandled signal number returns earlier and raises nothing.
  signalPending.store(true);
}

void setSignalService(void (*service)()) { signalService = service; }

void serviceSignals() {
  if (signalService != nullptr) {
    signalService();
  } else {
    // With no service set, only the wake-up flag drops; the requests stay in pending, so
    // stopRequested() still answers true.
    signalPending.store(false);
  }
}

void requestInputEnd() {
  pending.inputEnd.store(true);
  signalPending.store(true);
}

void clearPending() {
  pending.hangup.store(false);
  pending.terminate.store(false);
  pending.inputEnd.store(false);
  pending.dump.store(false);
  signalPending.store(false);
}

int signalHolds() { return holds; }

bool stopRequested() { return pending.hangup.load() || pending.terminate.load(); }

}  // namespace core

SignalHold::SignalHold() { ++core::holds; }

SignalHold::~SignalHold() {
  // Holds nest: with two alive, the first to end leaves the count at 1 and raises nothing. The
  // last one raises the flag again for a waiting hang-up or terminate, but not for a dump or input
  // end.
  if (--core::holds == 0 && core::stopRequested()) core::signalPending.store(true);
}

}  // namespace pc::hw
