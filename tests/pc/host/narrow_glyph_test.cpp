// Code page 437 for a terminal without Unicode: every byte has a printable ASCII stand-in,
// and those marked as line drawing are characters of the VT100 line-drawing set.
#include <gtest/gtest.h>

#include <string>

#include "pc/host/cp437.hpp"

namespace {

// Checks the mapping from code page 437 bytes to single ASCII characters in two ways: a sweep over
// all 256 bytes for rules that hold everywhere, then a few bytes with their exact results. A
// result is a character plus a flag, and the flag changes what the character means: 'q' flagged as
// line drawing is a horizontal line, not a letter.
TEST(NarrowGlyph, EveryByteIsPrintableAsciiOrVt100LineDrawing) {
  const std::string lineDrawing = "`afghijklmnopqrstuvwxyz{|}~+,-.0";
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const pc::NarrowGlyph g = pc::cp437ToNarrow(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << b;
    if (g.lineDrawing) {
      EXPECT_NE(lineDrawing.find(g.ch), std::string::npos) << b;
    }
  }
}

TEST(NarrowGlyph, BoxesAndTextKeepTheirShape) {
  struct Case {
    std::uint8_t byte;
    char ch;
    bool lineDrawing;
  };
  for (const Case& c : {Case{'A', 'A', false}, Case{0xDA, 'l', true}, Case{0xC4, 'q', true},
                        Case{0xBA, 'x', true}, Case{0xBC, 'j', true}, Case{0xDB, '0', true},
                        Case{0x10, '+', true}, Case{0x82, 'e', false}, Case{0xAF, '>', false},
                        Case{0x00, ' ', false}, Case{0xFF, ' ', false}}) {
    const pc::NarrowGlyph g = pc::cp437ToNarrow(c.byte);
    EXPECT_EQ(g.ch, c.ch) << int(c.byte);
    EXPECT_EQ(g.lineDrawing, c.lineDrawing) << int(c.byte);
  }
}

}  // namespace
