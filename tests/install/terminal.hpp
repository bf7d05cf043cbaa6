#pragma once
// A real terminal for a program: a private tmux server with one 80x25 window, its screen
// read back with colours, keys typed into it.
#include <chrono>
#include <string>
#include <vector>

namespace insttest {

// One cell of a captured screen: its character and its colour as a PC colour number
// (0-15), or -1 for the terminal's default colour.
struct TermCell {
  std::string ch;
  int color = -1;
};
using TermRow = std::vector<TermCell>;

// Reads tmux's `capture-pane -e` text: each line with SGR colour sequences.
std::vector<TermRow> parseCapture(const std::string& captured);

std::string rowText(const TermRow& row);  // the characters, trailing blanks dropped

class Terminal {
 public:
  explicit Terminal(const std::string& command);  // starts it in an 80x25 window
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::string screen(bool withColors = false);
  // Waits until the screen shows `text` (trailing blanks aside); false when it did not
  // within the limit.
  bool waitFor(std::string text,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
  void sendKeys(const std::vector<std::string>& keys);  // tmux key names: "Enter", "U"
  void typeText(const std::string& text);                // literally

 private:
  std::string tmux(const std::vector<std::string>& args);
  std::string socket_;
};

std::string tmuxProgram();  // the tmux executable, or "" when there is none

}  // namespace insttest
