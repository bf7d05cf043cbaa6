#pragma once
// The sysop's status line on row 25 of the console, and the clock of the caller's time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The status line's and the clock's state, one record for the whole program.
struct StatusLine {
  bool statusOn = true;
  std::uint8_t statusMode = 1;  // 1 caller line, 2 help line
  bool statusRedraw = true;
  std::uint16_t clockWait = 0;
  std::string clockText;  // the clock text last drawn, at most 11 characters
  // The seconds clockText shows once a look found it so (-1: not known): the door looks at
  // the clock several times for every character it sends, nearly always finding it drawn.
  std::int32_t clockShownSecs = -1;
};

inline StatusLine statusLine;

inline constexpr std::uint8_t statusFore = 11;  // light cyan
inline constexpr std::uint8_t statusBack = 5;   // magenta
inline constexpr std::uint16_t clockEvery = 10;
inline constexpr std::uint8_t clockAttr = 0x5E;  // yellow on magenta
inline constexpr std::array<std::string_view, 3> graphicsNames{".ASC", ".ANS", ".ANS"};

void statusTick();
void clockTick();
// As the key wait and the colour-code output call them: only while statusOn.
void statusTickWhenOn();
void clockTickWhenOn();
void drawStatusLine1();
void drawStatusLine2();

// The clock for s seconds: minutes right-aligned in 6 columns, ":", two-digit seconds.
std::string clockTextFor(std::int32_t s);
// The help line's name for a graphics mode; empty outside 1..3.
std::string_view graphicsName(std::uint8_t mode);
