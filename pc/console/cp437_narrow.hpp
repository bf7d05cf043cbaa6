#pragma once
// Code page 437 on a terminal without Unicode.
#include <cstdint>

namespace pc::console {

// A glyph for a terminal without Unicode: a VT100 line-drawing character, named by the
// letter curses gives it (`q` a horizontal line), or an ASCII look-alike.
struct NarrowGlyph {
  char ch;
  bool lineDrawing;
};
NarrowGlyph cp437ToNarrow(std::uint8_t byte);

}  // namespace pc::console
