#pragma once
// Key input from the caller and the local keyboard, with the call policed while it waits.
#include <cstdint>

inline bool lastKeyRemote = false;  // the last key wait took a character from the caller
inline std::int32_t keyboardTimeoutSecs = 180;

void getKey(std::uint8_t& key);
void waitKey(std::uint8_t& key);
void readLocalKey(std::uint8_t& key);
bool readRemoteChar(std::uint8_t& ch);
