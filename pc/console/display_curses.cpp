// The tty display: the screen model drawn full screen on the host terminal with curses.
// Only cells are drawn, so nothing a program writes reaches the terminal as a control
// sequence. Changed rows are redrawn at each flush, not per character; curses then sends
// only what differs. Keys are read by the keyboard from standard input, undecoded by
// curses. A terminal one row short shows all but one row (tty_view.hpp); one smaller
// still gets one line saying the size needed instead, until it is made larger. When the
// display closes, the last screen stays on the terminal.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bitset>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/console/console.hpp"
#include "pc/console/curses_screen.hpp"
#include "pc/console/curses_view.hpp"
#include "pc/console/display.hpp"

namespace pc::console::detail {
namespace {

volatile std::sig_atomic_t resized = 0;
void onResize(int) { resized = 1; }

bool utf8Locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

bool hasString(const char* capability) {
  const char* s = tigetstr(capability);
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

class TtyDisplay final : public Display {
 public:
  bool start(std::string& error) {
    if (!terminalCanShowConsole(error)) return false;
    // Only the character type: number formatting elsewhere stays as it was. Without a
    // UTF-8 locale the glyphs are drawn with what the terminal has instead.
    std::setlocale(LC_CTYPE, "");

    struct sigaction sa {};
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
    look_.setUp(utf8Locale());
    ownScreen_ = hasString("rmcup");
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
  void streamedChar(char) override {}

  void flush() override {
    if (!screen_) return;
    if (resized) {
      resized = 0;
      winsize ws{};
      if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
      clearok(curscr, TRUE);
      shownLine_.clear();
      screenChanged();
    }
    const int cols = screenColumns(), rows = console::rows();
    if (!notice_.empty()) return showLine(notice_);
    int cx = console::cursorScreenX(), cy = console::cursorScreenY();
    TtyView view;
    if (COLS < cols || !TtyView::choose(rows, LINES, cy, view))
      return showLine("The console needs " + std::to_string(cols) + "x" + std::to_string(rows) +
                      "; this terminal is " + std::to_string(COLS) + "x" + std::to_string(LINES));
    if (!shownLine_.empty()) {
      shownLine_.clear();
      screenChanged();
    }
    if (view != view_) {
      view_ = view;
      dirty_.set();  // every row below the one left out moves
    }
    if (dirty_.none() && cx == lastX_ && cy == lastY_) return;
    if (wipe_) {
      werase(stdscr);
      wipe_ = false;
    }
    for (int row = 1; row <= rows; ++row) {
      if (!dirty_.test(row - 1) || !view_.shows(row)) continue;
      for (int col = 1; col <= cols; ++col) draw(col, row, view_.line(row));
    }
    dirty_.reset();
    wmove(stdscr, view_.line(cy), cx - 1);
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

  bool notice(std::string_view text) override {
    if (!screen_) return false;
    notice_ = text;
    flush();
    return true;
  }

  void close() override {
    if (!screen_) return;
    endwin();
    printLastScreen(look_, !ownScreen_);
    delscreen(screen_);
    screen_ = nullptr;
    sigaction(SIGWINCH, &oldWinch_, nullptr);
  }

 private:
  // One line of our own in place of the screen (wrapped where it is wider than the
  // terminal), drawn once until it changes.
  void showLine(const std::string& text) {
    if (text == shownLine_) return;
    shownLine_ = text;
    werase(stdscr);
    mvwaddstr(stdscr, 0, 0, text.c_str());
    wnoutrefresh(stdscr);
    doupdate();
  }

  void draw(int col, int row, int line) {
    console::Cell c = console::cell(col, row);
    const TtyLook::Glyph g = look_.glyph(c.ch);
    wchar_t text[2] = {static_cast<wchar_t>(g.ch), 0};
    cchar_t cc{};
    setcchar(&cc, text, look_.attrs(c.attr) | g.attrs, look_.pair(c.attr), nullptr);
    mvwadd_wch(stdscr, line, col - 1, &cc);
  }

  SCREEN* screen_ = nullptr;
  struct sigaction oldWinch_ {};
  TtyLook look_;
  bool ownScreen_ =
      true;             // curses draws on a screen of its own, which the terminal leaves at the end
  std::string notice_;  // shown instead of the screen while set
  std::string shownLine_;  // the line on the terminal in place of the screen, if any
  std::bitset<console::MaxRows> dirty_;
  TtyView view_;  // the rows the terminal shows
  bool wipe_ = true;
  int lastX_ = 0, lastY_ = 0;
};

}  // namespace

std::unique_ptr<Display> makeTtyDisplay(std::string& error) {
  auto d = std::make_unique<TtyDisplay>();
  if (!d->start(error)) return nullptr;
  return d;
}

}  // namespace pc::console::detail
