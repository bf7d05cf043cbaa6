// Select graphic rendition: attribute and flags after a sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/console/console.hpp"

#define E "\x1b"

namespace {

// One case: the attribute in force beforehand, the bytes, then the attribute and the three
// interpreter flags expected. The flags are kept apart from the attribute, so startAttr 0x9F has
// its blink and intensity bits set while both flags are still off.
struct Rendition {
  const char* name;
  int startAttr;
  std::string bytes;
  int attr;
  bool reverse, bold, blink;
};

TEST(AnsiRendition, AttributeAndFlags) {
  // In an attribute the low three bits are the foreground, 0x08 intensity, 0x70 the background and
  // 0x80 blink. ANSI numbers colours differently from the PC: 33 gives 6 and 44 gives 1, so with
  // bold the first case is 0x1E. Reverse swaps the two colours and leaves intensity in front: 0x07
  // with 1;7 gives 0x78. Adding 31 then makes the unreversed foreground 4, hence 0x48. After 7 and
  // 27, 0x1E returns as 0x16, because its intensity never came from the bold flag.
  const std::vector<Rendition> cases = {
      {.name = "bold yellow on blue",
       .startAttr = 0x07,
       .bytes = E "[1;33;44m",
       .attr = 0x1E,
       .reverse = false,
       .bold = true,
       .blink = false},
      {.name = "reset, colours, reverse clears blink",
       .startAttr = 0x07,
       .bytes = E "[0;33;44;7m",
       .attr = 0x61,
       .reverse = true,
       .bold = false,
       .blink = false},
      {.name = "empty resets attribute and flags",
       .startAttr = 0x07,
       .bytes = E "[1;5;7m" E "[m",
       .attr = 0x07,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "0 resets a background set directly",
       .startAttr = 0x1F,
       .bytes = E "[0m",
       .attr = 0x07,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "underline shows as bold",
       .startAttr = 0x07,
       .bytes = E "[4m",
       .attr = 0x0F,
       .reverse = false,
       .bold = true,
       .blink = false},
      {.name = "5 blinks",
       .startAttr = 0x07,
       .bytes = E "[5m",
       .attr = 0x87,
       .reverse = false,
       .bold = false,
       .blink = true},
      {.name = "6 blinks",
       .startAttr = 0x07,
       .bytes = E "[6m",
       .attr = 0x87,
       .reverse = false,
       .bold = false,
       .blink = true},
      {.name = "8 conceals",
       .startAttr = 0x1E,
       .bytes = E "[8m",
       .attr = 0x00,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "foreground keeps background and blink, clears intensity",
       .startAttr = 0x9F,
       .bytes = E "[32m",
       .attr = 0x92,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "background keeps foreground, clears blink",
       .startAttr = 0x8E,
       .bytes = E "[41m",
       .attr = 0x4E,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "blink flag survives a background",
       .startAttr = 0x07,
       .bytes = E "[5m" E "[44m",
       .attr = 0x97,
       .reverse = false,
       .bold = false,
       .blink = true},
      {.name = "bold flag survives a foreground",
       .startAttr = 0x07,
       .bytes = E "[1m" E "[34m",
       .attr = 0x09,
       .reverse = false,
       .bold = true,
       .blink = false},
      {.name = "unknown value changes nothing",
       .startAttr = 0x1E,
       .bytes = E "[99m",
       .attr = 0x1E,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "reverse",
       .startAttr = 0x1E,
       .bytes = E "[7m",
       .attr = 0x61,
       .reverse = true,
       .bold = false,
       .blink = false},
      {.name = "27 swaps back",
       .startAttr = 0x1E,
       .bytes = E "[7m" E "[27m",
       .attr = 0x16,
       .reverse = false,
       .bold = false,
       .blink = false},
      {.name = "bold with reverse",
       .startAttr = 0x07,
       .bytes = E "[1;7m",
       .attr = 0x78,
       .reverse = true,
       .bold = true,
       .blink = false},
      {.name = "colour under reverse applies to the unreversed colours",
       .startAttr = 0x07,
       .bytes = E "[1;7m" E "[31m",
       .attr = 0x48,
       .reverse = true,
       .bold = true,
       .blink = false},
      {.name = "colours in any order",
       .startAttr = 0x07,
       .bytes = E "[44;31m",
       .attr = 0x14,
       .reverse = false,
       .bold = false,
       .blink = false},
  };
  for (const Rendition& c : cases) {
    SCOPED_TRACE(c.name);
    // These sequences print nothing, so the cursor must still be at 1,1 and both hook counts at
    // their default of 0.
    ansitest::Script s{c.name, c.bytes, 1, 1, c.attr};
    s.startAttr = c.startAttr;
    // The steps are called singly, not through runScripts, so that the flags can be read before
    // the next case resets them.
    ansitest::prepare(s);
    ansitest::feed(c.bytes);
    ansitest::check(s);
    EXPECT_EQ(ansi.reverseOn, c.reverse);
    EXPECT_EQ(ansi.boldOn, c.bold);
    EXPECT_EQ(ansi.blinkOn, c.blink);
  }
}

TEST(AnsiRendition, FlagsPersistBetweenSequences) {
  ansitest::resetAll();
  // A is written bold, the cursor goes home, and B overwrites it in green. Colour 2 plus intensity
  // 8 gives 0x0A; had bold lasted for one sequence only, the cell would hold 0x02.
  ansitest::feed(E
                 "[1m"
                 "A" E "[H" E
                 "[32m"
                 "B");
  EXPECT_EQ(pc::console::cell(1, 1).attr, 0x0A);
  EXPECT_TRUE(ansi.boldOn);
}

}  // namespace
