#pragma once
// Inside the console: what shows the screen model on the host (a display), and the key
// source the keyboard reads. Only console.cpp, keyboard.cpp and display_*.cpp use this.
#include <memory>
#include <string>
#include <string_view>

namespace pc::console::detail {

class Display {
 public:
  virtual ~Display() = default;
  virtual void rowChanged(int row) = 0;              // a cell of this screen row (1-based) changed
  virtual void screenChanged() = 0;                  // mode or rows changed: draw everything anew
  virtual void streamed(std::string_view utf8) = 0;  // characters as they were written
  // One ASCII character as it was written: most text comes so.
  virtual void streamedChar(char c) { streamed(std::string_view(&c, 1)); }
  virtual void flush() = 0;  // bring the host up to date
  virtual void bell() = 0;
  virtual void close() = 0;  // put the host terminal back; idempotent
  // A line of the PC layer's own shown in place of the screen (empty: the screen again);
  // false where the display has no place for it.
  virtual bool notice(std::string_view text) {
    (void)text;
    return false;
  }
};

// Whether the terminal on standard output can show the full-screen console; false with a
// message naming DOORPC_CONSOLE when it cannot (TERM unknown, no cursor addressing).
bool terminalCanShowConsole(std::string& error);

// The tty display takes over the terminal on standard input and output; null with a
// message when it cannot.
std::unique_ptr<Display> makeTtyDisplay(std::string& error);
std::unique_ptr<Display> makeStreamDisplay();

// The keyboard's source (keyboard.cpp). StdinTerminal: standard input, which, when it is
// a terminal, the keyboard itself sets to deliver each key at once without echo (the tty
// display leaves that to curses and uses Stdin). False with a message naming DOORPC_KEYS
// when the file cannot be opened.
enum class KeySource { None, Stdin, StdinTerminal, File };
bool keyboardOpen(KeySource source, const std::string& path, std::string& error);
void keyboardClose();  // closes the source and puts a tty on standard input back
void keyboardClear();  // an empty queue, no source, a fresh decoder

}  // namespace pc::console::detail
