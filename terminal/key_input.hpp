#pragma once
// Key input from the caller and the local keyboard, with the call policed while it waits.
#include <cstdint>

// The key wait's state and setting, one record for the whole program.
struct KeyInput {
  bool lastKeyRemote = false;    // the last key wait took a character from the caller
  std::int16_t statusCalls = 0;  // passes of the wait; shared with statusTick, wraps above 1000
  std::int32_t keyboardTimeoutSecs = 180;
};

inline KeyInput keyInput;

void getKey(std::uint8_t& key);
void waitKey(std::uint8_t& key);
void readLocalKey(std::uint8_t& key);
bool readRemoteChar(std::uint8_t& ch);
