#pragma once
// Scripts for the local ANSI interpreter: a fresh console with a window, attribute,
// cursor and (optionally) a screen full of text; bytes fed in; cells, cursor,
// attribute and hook calls checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ansitest {

struct Cells {
  int col, row;      // screen coordinates
  std::string text;  // CP437 bytes expected from there on
  int attr = -1;     // every one of them with this attribute; -1: not checked
};

struct Script {
  const char* name;
  std::string bytes;
  int whereX, whereY;  // cursor after, window-relative
  int attr = 0x07;     // attribute after
  std::vector<Cells> expect{};
  int clears = 0, bells = 0;  // hook calls
  // Before:
  int startX = 1, startY = 1;  // cursor, window-relative
  int startAttr = 0x07;
  bool filled = false;                   // screen full of '#' in attribute 0x07
  int x1 = 1, y1 = 1, x2 = 80, y2 = 25;  // the window
};

// Fresh PC and interpreter, counting hooks.
void resetAll();
int clearCount();
int bellCount();

// Prepares the script's start, feeds its bytes and checks the result.
void prepare(const Script& s);
void feed(const std::string& bytes);
void check(const Script& s);
void runScripts(const std::vector<Script>& scripts);

}  // namespace ansitest
