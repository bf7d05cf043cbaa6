#pragma once
// Test access to the machine: the fake clock by hand, keys typed, the screen's text.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::test {

void setTicks(std::uint32_t ticks);      // fake clock: the count stays there
void advanceTicks(std::uint32_t ticks);  // moves it on (wrapping at midnight)
void useRealClock();                     // back to the host clock with the settings' rate
void typeKeys(std::string_view bytes);   // terminal bytes, decoded as the keyboard does
std::string screenText(int row);         // 80 characters of a screen row, as CP437 bytes
std::string consoleOutput();             // what a stream console would have printed
                                         // since reset (UTF-8), always recorded

}  // namespace pc::test
