// The last column and the line feed.
#include <gtest/gtest.h>

#include <string>

#include "ansi/harness.hpp"

namespace {

// A full row of blanks, so that one expectation covers every column of the line that scrolls in.
const std::string blanks80(80, ' ');

// The rule under test is that writing in the last column leaves the cursor there: nothing wraps,
// and the next character replaces the one in that column. With 79 a's, then b and c, b lands in
// column 80 and c overwrites it. A ten-column window behaves alike: X replaces the 9 in column 10,
// and column 11 stays blank.
TEST(AnsiMargins, LastColumnAndLineFeed) {
  // On the bottom row the first character does scroll: a is written at row 25, moves up to row 24
  // and takes the cursor along, so b overwrites it there without a second scroll. The line
  // scrolled in keeps the foreground and loses the background, 0x1F becoming 0x0F, while the
  // current attribute stays 0x1F for the text that follows.
  ansitest::runScripts({
      {.name = "80 characters stay on the row", .bytes = std::string(80, 'a'), .whereX = 80,
       .whereY = 1, .attr = 0x07,
       .expect = {{.col = 1, .row = 1, .text = std::string(80, 'a')},
                         {.col = 1, .row = 2, .text = " "}}},
      {.name = "the 81st overwrites column 80", .bytes = std::string(79, 'a') + "bc", .whereX = 80,
       .whereY = 1, .attr = 0x07,
       .expect = {{.col = 79, .row = 1, .text = "ac"}, {.col = 1, .row = 2, .text = " "}}},
      {.name = "CR in the last column returns", .bytes = "\rX", .whereX = 2, .whereY = 3,
       .attr = 0x07,
       .expect = {{.col = 1, .row = 3, .text = "X"}, {.col = 80, .row = 3, .text = " "}},
       .clears = 0, .bells = 0, .startX = 80, .startY = 3},
      {.name = "backspace in the last column moves left on the same row", .bytes = "\bZ",
       .whereX = 80, .whereY = 3, .attr = 0x07,
       .expect = {{.col = 79, .row = 3, .text = "Z "}, {.col = 79, .row = 2, .text = "  "}},
       .clears = 0, .bells = 0, .startX = 80, .startY = 3},
      {.name = "LF after the last column goes down one", .bytes = "x\ny", .whereX = 80, .whereY = 5,
       .attr = 0x07,
       .expect = {{.col = 80, .row = 4, .text = "x"}, {.col = 80, .row = 5, .text = "y"}},
       .clears = 0, .bells = 0, .startX = 80, .startY = 4},
      {.name = "last column of the bottom row: one scroll, then held", .bytes = "ab", .whereX = 80,
       .whereY = 24, .attr = 0x07,
       .expect = {{.col = 80, .row = 24, .text = "b"}, {.col = 80, .row = 25, .text = " "}},
       .clears = 0, .bells = 0, .startX = 80, .startY = 25},
      {.name = "last column of a narrow window", .bytes = "0123456789X", .whereX = 10, .whereY = 1,
       .attr = 0x07, .expect = {{.col = 1, .row = 1, .text = "012345678X "}}, .clears = 0,
       .bells = 0, .startX = 1, .startY = 1, .startAttr = 0x07, .filled = false, .x1 = 1, .y1 = 1,
       .x2 = 10, .y2 = 5},
      {.name = "LF on the bottom row scrolls in a black line", .bytes = "\n", .whereX = 1,
       .whereY = 25, .attr = 0x1F,
       .expect = {{.col = 1, .row = 25, .text = blanks80, .attr = 0x0F},
                         {.col = 1, .row = 24, .text = "#", .attr = 0x07}}, .clears = 0, .bells = 0,
       .startX = 1, .startY = 25, .startAttr = 0x1F, .filled = true},
      {.name = "LF keeps the attribute for what follows", .bytes = "\nA", .whereX = 2, .whereY = 4,
       .attr = 0x1F, .expect = {{.col = 1, .row = 4, .text = "A", .attr = 0x1F}}, .clears = 0,
       .bells = 0, .startX = 1, .startY = 3, .startAttr = 0x1F},
  });
}

}  // namespace
