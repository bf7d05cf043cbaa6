#pragma once
// A real terminal for a program: a private tmux server with one 80x25 window, its screen
// read back with colours, keys typed into it.
#include <chrono>
#include <string>
#include <vector>

#include "support/tmux_screen.hpp"

namespace insttest {

using tmuxscreen::parseCapture;
using tmuxscreen::Row;
using tmuxscreen::text;
using tmuxscreen::tmuxProgram;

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

}  // namespace insttest
