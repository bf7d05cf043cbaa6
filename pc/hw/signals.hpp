#pragma once
// The host's requests: stop (SIGTERM, SIGINT) and hang up (SIGHUP).
#include <atomic>

namespace pc::hw {

// Work that must not be cut short holds them: while a SignalHold lives, such a request
// waits, and is acted on at the first delivery point after the last hold has ended.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace pc::hw
