#pragma once
// Real terminals for the sysop and the caller: a private tmux server (its own socket, no
// configuration file) with 80x25 sessions, their screens read back with colours and keys
// typed into them by tmux key name.
#include <chrono>
#include <string>
#include <vector>

#include "support/tmux_screen.hpp"

namespace e2e {

using namespace std::chrono_literals;

using tmuxscreen::Cell;
using tmuxscreen::parseCapture;
using tmuxscreen::Row;
using tmuxscreen::text;
using tmuxscreen::tmuxProgram;

class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  void newSession(const std::string& name, const std::string& shellCommand, int columns = 80,
                  int rows = 25);
  std::vector<Row> screen(const std::string& name);
  std::vector<std::string> lines(const std::string& name);  // plain rows
  // Every row the pane has held, its scrolled-off history first, to the last non-empty one.
  std::vector<std::string> history(const std::string& name);
  void resize(const std::string& name, int columns, int rows);
  // From now on every byte the program in the pane writes to its terminal goes to `file`.
  void pipeOutput(const std::string& name, const std::string& file);
  // Waits until some row of the screen holds `needle`; false at the limit.
  bool waitFor(const std::string& name, const std::string& needle,
               std::chrono::milliseconds limit = 10s);
  void keys(const std::string& name, const std::vector<std::string>& keyNames);
  void type(const std::string& name, const std::string& literal);

 private:
  std::string run(std::vector<std::string> args);
  std::string socket_;
};

// Quotes a word for sh.
std::string shellQuote(const std::string& word);

}  // namespace e2e
