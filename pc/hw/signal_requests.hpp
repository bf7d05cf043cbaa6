#pragma once
// The host's requests as the machine takes them: what a handler notes, what is pending,
// and the runner's service that acts on it.
#include <atomic>

namespace pc::hw::core {

// signalPending (delivery.hpp): set by a handler; acted on at a delivery point, which calls the
// runner's service for it while the flag is on.
void onSignal(int signo);                  // what the handler does (async-signal-safe)
void setSignalService(void (*service)());  // the runner's: acts on what is pending
void serviceSignals();                     // a delivery point's call of that service
// What is pending, taken by the runner's service. A stop also comes from the console's
// keys ending on a call without a line.
struct PendingRequests {
  std::atomic<bool> hangup{false};
  std::atomic<bool> terminate{false};
  std::atomic<bool> inputEnd{false};
  std::atomic<bool> dump{false};
};
extern PendingRequests pending;
void requestInputEnd();  // the program ends at the next delivery point, as on SIGTERM
void clearPending();     // nothing pending (a fresh PC)
int signalHolds();       // SignalHolds alive
bool stopRequested();    // a SIGHUP, SIGTERM or SIGINT not yet acted on

}  // namespace pc::hw::core
