// How a PC screen cell looks on the terminal curses runs: colours and glyphs.
#include "pc/console/cp437_narrow.hpp"
#include "pc/console/curses_screen.hpp"
#include "pc/line/cp437.hpp"

namespace pc::console::detail {
namespace {

// PC colour numbers (1 blue, 2 green, 4 red) as curses colours.
constexpr std::array<short, 8> CursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

}  // namespace

void TtyLook::setUp(bool unicode) {
  unicode_ = unicode;
  setUpColours();
}

TtyLook::Glyph TtyLook::glyph(std::uint8_t byte) const {
  if (unicode_) return {line::cp437ToUnicode(byte), A_NORMAL};
  const NarrowGlyph g = cp437ToNarrow(byte);
  if (!g.lineDrawing) return {static_cast<unsigned char>(g.ch), A_NORMAL};
  // The terminal's own character for it, or curses' ASCII stand-in where it has none.
  const chtype acs = NCURSES_ACS(g.ch);
  return {static_cast<char32_t>(acs & A_CHARTEXT), acs & A_ALTCHARSET};
}

void TtyLook::setUpColours() {
  for (int a = 0; a < 256; ++a) {
    attrs_[a] = (a & 0x80) ? A_BLINK : A_NORMAL;
    pairs_[a] = 0;
  }
  if (!has_colors() || start_color() == ERR) {
    // No colours: brightness and inverse for what shows on a monochrome screen.
    for (int a = 0; a < 256; ++a) {
      if (a & 0x08) attrs_[a] |= A_BOLD;
      if (a & 0x70) attrs_[a] |= A_REVERSE;
    }
    return;
  }
  bool sixteen = COLORS >= 16 && COLOR_PAIRS > 8 * 16;
  int fgCount = sixteen ? 16 : 8;
  if (COLOR_PAIRS < 8 * fgCount) {
    for (int a = 0; a < 256; ++a)
      if (a & 0x08) attrs_[a] |= A_BOLD;
    return;
  }
  // Every colour pair explicit where there are enough, so that black is black even on
  // a terminal whose own background is not; otherwise light grey on black is pair 0,
  // the terminal's default.
  bool explicitPairs = COLOR_PAIRS > 8 * fgCount;
  if (!explicitPairs) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  auto pairOf = [&](int fg, int bg) {
    return explicitPairs ? 1 + bg * fgCount + fg : bg * fgCount + (fg ^ 7);
  };
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < fgCount; ++fg) {
      short f = static_cast<short>(CursesColour[fg & 7] + (fg & 8));
      if (int pair = pairOf(fg, bg); pair != 0)
        init_pair(static_cast<short>(pair), f, CursesColour[bg]);
    }
  for (int a = 0; a < 256; ++a) {
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    if (!sixteen && (fg & 8)) attrs_[a] |= A_BOLD;
    pairs_[a] = static_cast<short>(pairOf(sixteen ? fg : fg & 7, bg));
  }
}

}  // namespace pc::console::detail
