#pragma once
// Colour-code output: every character goes to the caller and to the console, through
// sendChar, after the watchdogs. A backquote and a code character select a colour.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The output side's settings and state, one record for the whole program.
struct ColourOutput {
  // ---- settings ----
  bool colourOn = true;  // off for a plain-text caller
  bool pagingOn = true;

  // ---- state ----
  std::uint8_t lineCount = 1;  // the screen line the pager believes it is on
  std::uint8_t lastFore = 99;  // 99: none, the next setFore sends
  std::uint16_t curFore = 7;
  std::uint16_t curBack = 0;
};

inline ColourOutput output;

// ANSI colour of each PC colour number; above 100 means bold plus (value - 100).
inline constexpr std::array<std::int16_t, 16> foreTable{30,  34,  32,  36,  31,  35,  33,  37,
                                                        130, 134, 132, 136, 131, 135, 133, 137};
inline constexpr std::array<std::int16_t, 8> backTable{40, 44, 42, 46, 41, 45, 43, 47};

// The colour number of a code character ('1'..'9', '0', '!', '@', '#', '$', '%'), or -1.
int colorOfCode(std::uint8_t code);

void sendChar(std::uint8_t c);
void writeCodes(std::string_view text);
void prompt(std::string_view text);
void line(std::string_view text);
void clear();
void clearEol();
void morePrompt();
void setFore(std::uint8_t c);
void setBack(std::uint8_t c);
void setColors(std::uint8_t fore, std::uint8_t back);
void gotoXY(std::uint8_t col, std::uint8_t row);
void clearLines(std::uint8_t col, std::uint8_t fromRow, std::uint8_t toRow);
std::string intText(std::int16_t n);
std::string longText(std::int32_t n);

// The console's attribute with a new foreground (low four bits) or background (bits 4-6).
void consoleFore(std::uint8_t c);
void consoleBack(std::uint8_t c);
