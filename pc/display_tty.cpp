// The tty display: the screen model drawn full screen on the host terminal with curses.
// Only cells are drawn, so nothing a program writes reaches the terminal as a control
// sequence. Changed rows are redrawn at each flush, not per character; curses then sends
// only what differs. Keys are read by the keyboard from standard input, undecoded by
// curses.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "pc/console.hpp"
#include "pc/cp437.hpp"
#include "pc/display.hpp"

// Last, and without its macros, so that names like move() stay the standard library's.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS
#include <curses.h>

namespace pc::detail {
namespace {

volatile std::sig_atomic_t resized = 0;
void onResize(int) { resized = 1; }

// PC colour numbers (1 blue, 2 green, 4 red) as curses colours.
constexpr std::array<short, 8> CursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                               COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

bool utf8Locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

class TtyDisplay final : public Display {
 public:
  bool start(std::string& error) {
    // Only the character type: number formatting elsewhere stays as it was.
    std::setlocale(LC_CTYPE, "");
    if (!utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");

    struct sigaction sa{};
    sa.sa_handler = onResize;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &oldWinch_);

    std::fflush(stdout);  // anything printed before goes out ahead of our drawing
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
      sigaction(SIGWINCH, &oldWinch_, nullptr);
      const char* term = std::getenv("TERM");
      error = std::string("DOORPC_CONSOLE: tty: cannot use the terminal (TERM=") +
              (term ? term : "") + ")";
      return false;
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    meta(stdscr, TRUE);
    typeahead(-1);  // keys are ours to read; curses must not peek at them
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    curs_set(1);
    setUpColours();
    dirty_.set();
    return true;
  }

  ~TtyDisplay() override { close(); }

  void rowChanged(int row) override {
    if (row >= 1 && row <= console::MaxRows) dirty_.set(row - 1);
  }

  void screenChanged() override {
    dirty_.set();
    wipe_ = true;
  }

  void streamed(std::string_view) override {}

  void flush() override {
    if (!screen_) return;
    if (resized) {
      resized = 0;
      winsize ws{};
      if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
      clearok(curscr, TRUE);
      screenChanged();
    }
    int cx = console::cursorScreenX(), cy = console::cursorScreenY();
    if (dirty_.none() && cx == lastX_ && cy == lastY_) return;
    if (wipe_) {
      werase(stdscr);
      wipe_ = false;
    }
    int m = console::currentMode();
    int cols = m == console::mode::BW40 || m == console::mode::CO40 ? 40 : console::Columns;
    int rows = console::rows();
    for (int row = 1; row <= rows && row <= LINES; ++row) {
      if (!dirty_.test(row - 1)) continue;
      for (int col = 1; col <= cols && col <= COLS; ++col) draw(col, row);
    }
    dirty_.reset();
    if (cy <= LINES && cx <= COLS) wmove(stdscr, cy - 1, cx - 1);
    lastX_ = cx;
    lastY_ = cy;
    wnoutrefresh(stdscr);
    doupdate();
  }

  void bell() override {
    if (!screen_) return;
    flush();
    beep();
  }

  void close() override {
    if (!screen_) return;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    sigaction(SIGWINCH, &oldWinch_, nullptr);
  }

 private:
  void setUpColours() {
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
    auto pairOf = [&](int fg, int bg) { return explicitPairs ? 1 + bg * fgCount + fg : bg * fgCount + (fg ^ 7); };
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < fgCount; ++fg) {
        short f = static_cast<short>(CursesColour[fg & 7] + (fg & 8));
        if (int pair = pairOf(fg, bg); pair != 0) init_pair(static_cast<short>(pair), f, CursesColour[bg]);
      }
    for (int a = 0; a < 256; ++a) {
      int fg = a & 0x0F, bg = (a >> 4) & 0x07;
      if (!sixteen && (fg & 8)) attrs_[a] |= A_BOLD;
      pairs_[a] = static_cast<short>(pairOf(sixteen ? fg : fg & 7, bg));
    }
  }

  void draw(int col, int row) {
    console::Cell c = console::cell(col, row);
    wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(c.ch)), 0};
    cchar_t cc{};
    setcchar(&cc, text, attrs_[c.attr], pairs_[c.attr], nullptr);
    mvwadd_wch(stdscr, row - 1, col - 1, &cc);
  }

  SCREEN* screen_ = nullptr;
  struct sigaction oldWinch_{};
  std::bitset<console::MaxRows> dirty_;
  bool wipe_ = true;
  int lastX_ = 0, lastY_ = 0;
  std::array<attr_t, 256> attrs_{};
  std::array<short, 256> pairs_{};
};

}  // namespace

std::unique_ptr<Display> makeTtyDisplay(std::string& error) {
  auto d = std::make_unique<TtyDisplay>();
  if (!d->start(error)) return nullptr;
  return d;
}

}  // namespace pc::detail
