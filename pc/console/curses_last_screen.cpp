// The console's last screen, printed after curses has given the terminal back: each row
// up to the last one that shows anything, with the colours and glyphs curses drew it
// with, spelt in the terminal's own terminfo strings. Written in one piece, in order, so
// that nothing of curses' own comes between.
#include <term.h>  // tputs; after curses.h, which it needs

#include <cstdio>
#include <string>

#include "pc/console/console.hpp"
#include "pc/console/curses_screen.hpp"
#include "pc/line/cp437.hpp"

namespace pc::console::detail {
namespace {

std::string out;

int collect(int c) {
  out += static_cast<char>(c);
  return c;
}

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void put(const char* s) {
  if (s != nullptr) tputs(s, 1, collect);
}

// The terminal's pen, from nothing, for curses attributes and a colour pair.
void pen(attr_t attrs, short pair) {
  put(capability("sgr0"));
  if (attrs & A_ALTCHARSET) put(capability("smacs"));
  if (attrs & A_BOLD) put(capability("bold"));
  if (attrs & A_BLINK) put(capability("blink"));
  if (attrs & A_REVERSE) put(capability("rev"));
  short fg = -1, bg = -1;
  if (!has_colors() || pair_content(pair, &fg, &bg) != OK) return;
  const char* setaf = capability("setaf");
  const char* setab = capability("setab");
  if (fg >= 0 && setaf != nullptr) put(tiparm(setaf, fg));
  if (bg >= 0 && setab != nullptr) put(tiparm(setab, bg));
}

void plain(attr_t last) {
  put(capability("sgr0"));
  if (last & A_ALTCHARSET) put(capability("rmacs"));
  put(capability("op"));
}

bool blank(console::Cell c) {
  const bool noGlyph = c.ch == 0x00 || c.ch == 0x20 || c.ch == 0xFF;
  return noGlyph && (c.attr & 0x70) == 0;
}

// The number of columns of `row` up to its last cell that shows anything.
int usedColumns(int row, int width) {
  while (width > 0 && blank(console::cell(width, row))) --width;
  return width;
}

}  // namespace

void printLastScreen(const TtyLook& look, bool clearFirst) {
  int width = screenColumns();
  if (COLS > 0 && width > COLS) width = COLS;  // no row may wrap onto the next
  int height = console::rows();
  while (height > 0 && usedColumns(height, width) == 0) --height;

  out.clear();
  if (clearFirst) put(capability("clear"));
  for (int row = 1; row <= height; ++row) {
    const int used = usedColumns(row, width);
    attr_t attrs = A_NORMAL;
    short pair = 0;
    for (int col = 1; col <= used; ++col) {
      const console::Cell c = console::cell(col, row);
      const TtyLook::Glyph g = look.glyph(c.ch);
      if (col == 1 || (look.attrs(c.attr) | g.attrs) != attrs || look.pair(c.attr) != pair) {
        attrs = look.attrs(c.attr) | g.attrs;
        pair = look.pair(c.attr);
        pen(attrs, pair);
      }
      if (look.unicode())
        line::appendUtf8(out, g.ch);
      else
        out += static_cast<char>(g.ch);
    }
    if (used > 0) plain(attrs);
    out += "\r\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  out.clear();
}

}  // namespace pc::console::detail
