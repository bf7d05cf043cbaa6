// Select graphic rendition: attribute and flags after a sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/host/console.hpp"

#define E "\x1b"

namespace {

struct Rendition {
  const char* name;
  int startAttr;
  std::string bytes;
  int attr;
  bool reverse, bold, blink;
};

TEST(AnsiRendition, AttributeAndFlags) {
  const std::vector<Rendition> cases = {
      {"bold yellow on blue", 0x07, E "[1;33;44m", 0x1E, false, true, false},
      {"reset, colours, reverse clears blink", 0x07, E "[0;33;44;7m", 0x61, true, false, false},
      {"empty resets attribute and flags", 0x07, E "[1;5;7m" E "[m", 0x07, false, false, false},
      {"0 resets a background set directly", 0x1F, E "[0m", 0x07, false, false, false},
      {"underline shows as bold", 0x07, E "[4m", 0x0F, false, true, false},
      {"5 blinks", 0x07, E "[5m", 0x87, false, false, true},
      {"6 blinks", 0x07, E "[6m", 0x87, false, false, true},
      {"8 conceals", 0x1E, E "[8m", 0x00, false, false, false},
      {"foreground keeps background and blink, clears intensity", 0x9F, E "[32m", 0x92, false,
       false, false},
      {"background keeps foreground, clears blink", 0x8E, E "[41m", 0x4E, false, false, false},
      {"blink flag survives a background", 0x07, E "[5m" E "[44m", 0x97, false, false, true},
      {"bold flag survives a foreground", 0x07, E "[1m" E "[34m", 0x09, false, true, false},
      {"unknown value changes nothing", 0x1E, E "[99m", 0x1E, false, false, false},
      {"reverse", 0x1E, E "[7m", 0x61, true, false, false},
      {"27 swaps back", 0x1E, E "[7m" E "[27m", 0x16, false, false, false},
      {"bold with reverse", 0x07, E "[1;7m", 0x78, true, true, false},
      {"colour under reverse applies to the unreversed colours", 0x07, E "[1;7m" E "[31m", 0x48,
       true, true, false},
      {"colours in any order", 0x07, E "[44;31m", 0x14, false, false, false},
  };
  for (const Rendition& c : cases) {
    SCOPED_TRACE(c.name);
    ansitest::Script s{c.name, c.bytes, 1, 1, c.attr};
    s.startAttr = c.startAttr;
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
  ansitest::feed(E "[1m" "A" E "[H" E "[32m" "B");
  EXPECT_EQ(pc::console::cell(1, 1).attr, 0x0A);
  EXPECT_TRUE(ansi.boldOn);
}

}  // namespace
