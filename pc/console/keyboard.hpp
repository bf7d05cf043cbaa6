#pragma once
// The PC keyboard: a key waiting, read a key. An extended key (F1..F10, cursor and editing
// keys, Alt and a letter or digit) reads as 0 followed by its scan code; Enter is 13,
// Backspace 8, Esc 27.
#include <cstdint>
#include <string>

namespace pc::console {

namespace scan {
constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                       F9 = 67, F10 = 68;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                       PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

bool keyPressed();       // polls the host input without blocking
std::uint8_t readKey();  // waits (idling) for a key

// Reads a line at the console cursor, echoing it; Backspace edits; Enter ends it (the
// echo then moves to the next line). The text is returned without the Enter. At the end
// of the keyboard input, what was typed so far.
std::string readLine();
// The keyboard input has ended (a pipe or file read to its end) and no key of it is left.
bool keysEnded();

}  // namespace pc::console
