// Erasing on a screen full of text.
#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/console/console.hpp"

// Checks which cells an erase blanks, with which attribute, and where the cursor is left. The
// screen starts full of '#', so a blank shows what was erased and a remaining '#' shows what was
// spared. Most cases feed escape sequences through runScripts; the last two tests call eraseRegion
// and eraseSpan themselves between prepare and check. E is a macro so that it joins the string
// literal after it into one sequence.
#define E "\x1b"

namespace {

using ansitest::Script;

// Builds the expected rows, whose runs add up to the 80 columns. The count must not be negative,
// since the cast would turn it into a huge length.
std::string n(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// A script on a screen full of '#', the cursor at (x, y) before it.
Script filledAt(Script s, int x, int y) {
  // The script came in by value, so these settings change this copy and replace whatever the
  // initialiser gave for the same three fields.
  s.filled = true;
  s.startX = x;
  s.startY = y;
  return s;
}

TEST(AnsiErase, LineAndScreen) {
  ansitest::runScripts({
      filledAt({.name = "K without a parameter erases the whole line",
                .bytes = E "[K",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 5, .text = n(80, ' '), .attr = 0x07},
                           {.col = 1, .row = 4, .text = n(80, '#')},
                           {.col = 1, .row = 6, .text = n(80, '#')}}},
               10, 5),
      filledAt({.name = "0K erases from the cursor to the end of the line",
                .bytes = E "[0K",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 5, .text = n(9, '#') + n(71, ' ')}}},
               10, 5),
      filledAt({.name = "1K erases from the start of the line to the cursor",
                .bytes = E "[1K",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 5, .text = n(10, ' ') + n(70, '#')}}},
               10, 5),
      filledAt({.name = "2K erases the whole line",
                .bytes = E "[2K",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 5, .text = n(80, ' ')}}},
               10, 5),
      filledAt({.name = "5K does nothing",
                .bytes = E "[5K",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 5, .text = n(80, '#')}}},
               10, 5),
      filledAt({.name = "0J erases from the cursor to the end of the screen",
                .bytes = E "[0J",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 4, .text = n(80, '#')},
                           {.col = 1, .row = 5, .text = n(9, '#') + n(71, ' ')},
                           {.col = 1, .row = 6, .text = n(80, ' ')},
                           {.col = 1, .row = 25, .text = n(80, ' ')}}},
               10, 5),
      filledAt({.name = "1J erases from the start of the screen to the cursor",
                .bytes = E "[1J",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 1, .text = n(80, ' ')},
                           {.col = 1, .row = 4, .text = n(80, ' ')},
                           {.col = 1, .row = 5, .text = n(10, ' ') + n(70, '#')},
                           {.col = 1, .row = 6, .text = n(80, '#')}}},
               10, 5),
      filledAt({.name = "J without a parameter leaves the clearing to the hook",
                .bytes = E "[J",
                .whereX = 10,
                .whereY = 5,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 5, .text = n(80, '#')}},
                .clears = 1},
               10, 5),
      filledAt({.name = "1K in the bottom right corner does not scroll",
                .bytes = E "[1K",
                .whereX = 80,
                .whereY = 25,
                .attr = 0x07,
                .expect = {{.col = 1, .row = 25, .text = n(80, ' ')},
                           {.col = 1, .row = 24, .text = n(80, '#')}}},
               80, 25),
      filledAt({.name = "erase writes the current colours",
                .bytes = E "[44m" E "[0K",
                .whereX = 78,
                .whereY = 3,
                .attr = 0x17,
                .expect = {{.col = 78, .row = 3, .text = "   ", .attr = 0x17},
                           {.col = 77, .row = 3, .text = "#", .attr = 0x07}}},
               78, 3),
      filledAt({.name = "erase under reverse writes the unreversed colours",
                .bytes = E "[44;7m" E "[0K",
                .whereX = 78,
                .whereY = 3,
                .attr = 0x71,
                .expect = {{.col = 78, .row = 3, .text = "   ", .attr = 0x17}}},
               78, 3),
  });
}

TEST(AnsiErase, NarrowWindowLastColumn) {
  // Window of 40 columns: 1K in its bottom right corner blanks up to its edge without
  // wrapping into a scroll.
  Script s = filledAt({.name = "narrow window",
                       .bytes = E "[1K",
                       .whereX = 40,
                       .whereY = 25,
                       .attr = 0x07,
                       .expect = {{.col = 1, .row = 25, .text = n(40, ' ') + n(40, '#')},
                                  {.col = 1, .row = 24, .text = n(80, '#')}}},
                      40, 25);
  s.x2 = 40;
  ansitest::runScripts({s});
}

TEST(AnsiErase, RegionAcrossRowsInReadingOrder) {
  ansitest::prepare(filledAt({.name = "region", .bytes = "", .whereX = 0, .whereY = 0}, 30, 20));
  eraseRegion(5, 2, 10, 4);
  ansitest::check({.name = "region",
                   .bytes = "",
                   .whereX = 30,
                   .whereY = 20,
                   .attr = 0x07,
                   .expect = {{.col = 1, .row = 1, .text = n(80, '#')},
                              {.col = 1, .row = 2, .text = n(4, '#') + n(76, ' ')},
                              {.col = 1, .row = 3, .text = n(80, ' ')},
                              {.col = 1, .row = 4, .text = n(10, ' ') + n(70, '#')},
                              {.col = 1, .row = 5, .text = n(80, '#')}}});
}

TEST(AnsiErase, SpanBlanksUpToItsEndColumn) {
  ansitest::prepare(filledAt({.name = "span", .bytes = "", .whereX = 0, .whereY = 0}, 30, 7));
  eraseSpan(3, 6);
  ansitest::check({.name = "span",
                   .bytes = "",
                   .whereX = 7,
                   .whereY = 7,
                   .attr = 0x07,
                   .expect = {{.col = 1, .row = 7, .text = "##    ##"}}});
}

}  // namespace
