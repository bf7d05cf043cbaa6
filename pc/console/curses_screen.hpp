#pragma once
// Inside the tty display (display_tty.cpp, tty_look.cpp, tty_last_screen.cpp): curses, and
// how a PC cell looks on the terminal. Include it last: curses.h has names of its own.
#include <array>
#include <cstdint>

#include "pc/console/console.hpp"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS  // so that names like move() stay the standard library's
#include <curses.h>

namespace pc::console::detail {

// The columns the screen shows in its current mode: 40 in the 40-column modes.
inline int screenColumns() {
  const int m = console::currentMode();
  return m == console::mode::BW40 || m == console::mode::CO40 ? 40 : console::Columns;
}

// The 256 PC attributes as curses attributes and colour pairs (as many colours as the
// terminal has), and each CP437 glyph as Unicode or, without a UTF-8 locale, as the
// terminal's line drawing or ASCII. Set up once curses has started.
class TtyLook {
 public:
  struct Glyph {
    char32_t ch;   // a Unicode character, or an ASCII one without Unicode
    attr_t attrs;  // A_ALTCHARSET where ch is a line-drawing character
  };

  void setUp(bool unicode);
  attr_t attrs(std::uint8_t pcAttr) const { return attrs_[pcAttr]; }
  short pair(std::uint8_t pcAttr) const { return pairs_[pcAttr]; }
  Glyph glyph(std::uint8_t byte) const;
  bool unicode() const { return unicode_; }

 private:
  void setUpColours();

  bool unicode_ = true;
  std::array<attr_t, 256> attrs_{};
  std::array<short, 256> pairs_{};
};

// After endwin: the console's last screen printed on the terminal's own screen at the
// cursor, so that it stays there with the shell going on below it, as a PC's screen stays
// when its program ends. clearFirst: the terminal has no screen of its own to go back to
// and still shows our drawing, which is cleared first.
void printLastScreen(const TtyLook& look, bool clearFirst);

}  // namespace pc::console::detail
