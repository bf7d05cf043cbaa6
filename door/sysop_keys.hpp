#pragma once
// The sysop's function keys at the console: F1 help line, F2 chat, F7/F8 two minutes more
// or less, F10 kick-off.
#include <cstdint>

// key becomes 0, or 3 when a chat has just ended.
void sysopKey(std::uint8_t& key, std::uint8_t scan);
void addTime(std::int32_t secs);
void subTime(std::int32_t secs);
