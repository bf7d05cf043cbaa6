#pragma once
// The local ANSI interpreter: every character sent to the caller is also fed here, so the
// console shows what an ANSI terminal shows. A small state machine with fixed storage,
// working on the console's window, cursor and current attribute.
#include <array>
#include <cstdint>

#include "ansi/comm_link.hpp"

// Parser states.
enum AnsiParseState : std::uint8_t {
  AnsiText = 0,     // ordinary text
  AnsiEsc = 1,      // after Esc
  AnsiBracket = 2,  // after Esc [
  AnsiSemi = 3,     // right after a ";"
  AnsiNumber = 4,   // inside a number
};

constexpr int AnsiRawSize = 10;     // characters kept after the Esc
constexpr int AnsiParamCount = 5;   // parameters per sequence
constexpr int AnsiParamDigits = 5;  // digits kept per parameter

// The digits of one parameter.
struct AnsiParamText {
  std::uint8_t length = 0;
  std::array<char, AnsiParamDigits> digits{};
};

// Fixed settings.
constexpr bool ignoreModeSet = true;      // "h" and "l" do nothing
constexpr bool emptyEraseIsZero = false;  // "J"/"K" without a parameter act as 2
constexpr bool reverseNoBlink = true;     // reverse video clears the blink bit
constexpr bool holdAtMargin = true;       // writing in the last column keeps the cursor there

// Form feed / "J" 2 and bell; unset hooks do nothing.
using AnsiHook = void (*)();

// The interpreter's state, one record for the whole program: the sequence under way
// (what ansiReset forgets), the rendition flags and saved position that outlive it, the
// size the erase commands work to, and the clear and bell hooks. `ansi = {}` is the state
// at program start. Parameter arrays are indexed 0..4 for parameters 1..5; ansiIndex
// counts from 1.
struct AnsiInterpreter {
  std::uint8_t ansiState = AnsiText;
  std::array<std::uint8_t, AnsiRawSize> ansiRaw{};
  std::uint8_t ansiRawCount = 0;
  std::array<AnsiParamText, AnsiParamCount> ansiParams{};
  std::array<std::int16_t, AnsiParamCount> ansiValues{};
  std::array<bool, AnsiParamCount> ansiDefaulted{};
  std::uint8_t ansiIndex = 1;
  bool reverseOn = false;
  bool boldOn = false;
  bool blinkOn = false;
  std::uint8_t savedCol = 1;
  std::uint8_t savedRow = 1;
  std::uint16_t screenCols = 80;  // width the erase commands use
  std::uint16_t screenRows = 25;  // height the erase commands use
  AnsiHook clearHook = nullptr;
  AnsiHook bellHook = nullptr;
};

inline AnsiInterpreter ansi;

// Ready-made hooks: clear the console window; a 220 Hz beep for 200 ms.
void consoleClearWindow();
void speakerBell();

void ansiFeed(ComPortRef port, std::uint8_t c);            // remembers port in AnsiPort, takes c
void ansiReset();                                          // forgets the sequence under way
void ansiExecute(std::uint8_t final);                      // carries out a complete Esc [ sequence
void clampGoto(int col, int row);                          // values below 1 taken as 1
void eraseRegion(int col1, int row1, int col2, int row2);  // inclusive, reading order
void eraseSpan(int fromCol, int toCol);                    // on the cursor's row
void statusReport();                                       // answers Esc [6n through AnsiReply
