// Code page 437 for a terminal without Unicode: every byte has a printable ASCII stand-in,
// and those marked as line drawing are characters of the VT100 line-drawing set.
#include <gtest/gtest.h>

#include <string>

#include "pc/console/cp437_narrow.hpp"

namespace {

// Checks are non-fatal and print the byte, so one run lists each bad entry in the table.
TEST(NarrowGlyph, EveryByteIsPrintableAsciiOrVt100LineDrawing) {
  // In the terminal's alternate character set these codes show as shapes: 'q' is a horizontal
  // line, '0' a solid block.
  const std::string lineDrawing = "`afghijklmnopqrstuvwxyz{|}~+,-.0";
  // An int counter, since a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const pc::console::NarrowGlyph g = pc::console::cp437ToNarrow(static_cast<std::uint8_t>(b));
    // Excludes control codes and DEL (0x7F), which draw nothing.
    EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << b;
    if (g.lineDrawing) {
      EXPECT_NE(lineDrawing.find(g.ch), std::string::npos) << b;
    }
  }
}

// A character means little without its flag: 'x' is a vertical bar when flagged, a letter
// otherwise.
TEST(NarrowGlyph, BoxesAndTextKeepTheirShape) {
  struct Case {
    std::uint8_t byte;
    char ch;
    bool lineDrawing;
  };
  // Double lines fall back to single ones (0xBA to 'x', 0xBC to 'j'), and 0x82 loses its accent.
  for (const Case& c : {Case{.byte = 'A', .ch = 'A', .lineDrawing = false},
                        Case{.byte = 0xDA, .ch = 'l', .lineDrawing = true},
                        Case{.byte = 0xC4, .ch = 'q', .lineDrawing = true},
                        Case{.byte = 0xBA, .ch = 'x', .lineDrawing = true},
                        Case{.byte = 0xBC, .ch = 'j', .lineDrawing = true},
                        Case{.byte = 0xDB, .ch = '0', .lineDrawing = true},
                        Case{.byte = 0x10, .ch = '+', .lineDrawing = true},
                        Case{.byte = 0x82, .ch = 'e', .lineDrawing = false},
                        Case{.byte = 0xAF, .ch = '>', .lineDrawing = false},
                        Case{.byte = 0x00, .ch = ' ', .lineDrawing = false},
                        Case{.byte = 0xFF, .ch = ' ', .lineDrawing = false}}) {
    const pc::console::NarrowGlyph g = pc::console::cp437ToNarrow(c.byte);
    // The cast prints the byte as a number, not as a raw character.
    EXPECT_EQ(g.ch, c.ch) << int(c.byte);
    EXPECT_EQ(g.lineDrawing, c.lineDrawing) << int(c.byte);
  }
}

}  // namespace
