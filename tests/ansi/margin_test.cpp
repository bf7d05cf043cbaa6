// The last column and the line feed.
#include <gtest/gtest.h>

#include <string>

#include "ansi/harness.hpp"

namespace {

const std::string blanks80(80, ' ');

TEST(AnsiMargins, LastColumnAndLineFeed) {
  ansitest::runScripts({
      {"80 characters stay on the row", std::string(80, 'a'), 80, 1, 0x07,
       {{1, 1, std::string(80, 'a')}, {1, 2, " "}}},
      {"the 81st overwrites column 80", std::string(79, 'a') + "bc", 80, 1, 0x07,
       {{79, 1, "ac"}, {1, 2, " "}}},
      {"CR in the last column returns", "\rX", 2, 3, 0x07, {{1, 3, "X"}, {80, 3, " "}}, 0, 0, 80,
       3},
      {"backspace in the last column moves left on the same row", "\bZ", 80, 3, 0x07,
       {{79, 3, "Z "}, {79, 2, "  "}}, 0, 0, 80, 3},
      {"LF after the last column goes down one", "x\ny", 80, 5, 0x07, {{80, 4, "x"}, {80, 5, "y"}},
       0, 0, 80, 4},
      {"last column of the bottom row: one scroll, then held", "ab", 80, 24, 0x07,
       {{80, 24, "b"}, {80, 25, " "}}, 0, 0, 80, 25},
      {"last column of a narrow window", "0123456789X", 10, 1, 0x07, {{1, 1, "012345678X "}}, 0, 0,
       1, 1, 0x07, false, 1, 1, 10, 5},
      {"LF on the bottom row scrolls in a black line", "\n", 1, 25, 0x1F,
       {{1, 25, blanks80, 0x0F}, {1, 24, "#", 0x07}}, 0, 0, 1, 25, 0x1F, true},
      {"LF keeps the attribute for what follows", "\nA", 2, 4, 0x1F, {{1, 4, "A", 0x1F}}, 0, 0, 1,
       3, 0x1F},
  });
}

}  // namespace
