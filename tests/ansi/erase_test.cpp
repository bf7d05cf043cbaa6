// Erasing on a screen full of text.
#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/host/console.hpp"

#define E "\x1b"

namespace {

using ansitest::Script;

std::string n(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

Script filledAt(Script s, int x, int y) {
  s.filled = true;
  s.startX = x;
  s.startY = y;
  return s;
}

TEST(AnsiErase, LineAndScreen) {
  ansitest::runScripts({
      filledAt({"K without a parameter erases the whole line", E "[K", 10, 5, 0x07,
                {{1, 5, n(80, ' '), 0x07}, {1, 4, n(80, '#')}, {1, 6, n(80, '#')}}},
               10, 5),
      filledAt({"0K erases from the cursor to the end of the line", E "[0K", 10, 5, 0x07,
                {{1, 5, n(9, '#') + n(71, ' ')}}},
               10, 5),
      filledAt({"1K erases from the start of the line to the cursor", E "[1K", 10, 5, 0x07,
                {{1, 5, n(10, ' ') + n(70, '#')}}},
               10, 5),
      filledAt({"2K erases the whole line", E "[2K", 10, 5, 0x07, {{1, 5, n(80, ' ')}}}, 10, 5),
      filledAt({"5K does nothing", E "[5K", 10, 5, 0x07, {{1, 5, n(80, '#')}}}, 10, 5),
      filledAt({"0J erases from the cursor to the end of the screen", E "[0J", 10, 5, 0x07,
                {{1, 4, n(80, '#')}, {1, 5, n(9, '#') + n(71, ' ')}, {1, 6, n(80, ' ')},
                 {1, 25, n(80, ' ')}}},
               10, 5),
      filledAt({"1J erases from the start of the screen to the cursor", E "[1J", 10, 5, 0x07,
                {{1, 1, n(80, ' ')}, {1, 4, n(80, ' ')}, {1, 5, n(10, ' ') + n(70, '#')},
                 {1, 6, n(80, '#')}}},
               10, 5),
      filledAt({"J without a parameter leaves the clearing to the hook", E "[J", 10, 5, 0x07,
                {{1, 5, n(80, '#')}}, 1},
               10, 5),
      filledAt({"1K in the bottom right corner does not scroll", E "[1K", 80, 25, 0x07,
                {{1, 25, n(80, ' ')}, {1, 24, n(80, '#')}}},
               80, 25),
      filledAt({"erase writes the current colours", E "[44m" E "[0K", 78, 3, 0x17,
                {{78, 3, "   ", 0x17}, {77, 3, "#", 0x07}}},
               78, 3),
      filledAt({"erase under reverse writes the unreversed colours", E "[44;7m" E "[0K", 78, 3,
                0x71, {{78, 3, "   ", 0x17}}},
               78, 3),
  });
}

TEST(AnsiErase, NarrowWindowLastColumn) {
  // Window of 40 columns: 1K in its bottom right corner blanks up to its edge without
  // wrapping into a scroll.
  Script s = filledAt({"narrow window", E "[1K", 40, 25, 0x07,
                       {{1, 25, n(40, ' ') + n(40, '#')}, {1, 24, n(80, '#')}}},
                      40, 25);
  s.x2 = 40;
  ansitest::runScripts({s});
}

TEST(AnsiErase, RegionAcrossRowsInReadingOrder) {
  ansitest::prepare(filledAt({"region", "", 0, 0}, 30, 20));
  eraseRegion(5, 2, 10, 4);
  ansitest::check({"region", "", 30, 20, 0x07,
                   {{1, 1, n(80, '#')},
                    {1, 2, n(4, '#') + n(76, ' ')},
                    {1, 3, n(80, ' ')},
                    {1, 4, n(10, ' ') + n(70, '#')},
                    {1, 5, n(80, '#')}}});
}

TEST(AnsiErase, SpanBlanksUpToItsEndColumn) {
  ansitest::prepare(filledAt({"span", "", 0, 0}, 30, 7));
  eraseSpan(3, 6);
  ansitest::check({"span", "", 7, 7, 0x07, {{1, 7, "##    ##"}}});
}

}  // namespace
