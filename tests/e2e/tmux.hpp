#pragma once
// Real terminals for the sysop and the caller: a private tmux server (its own socket, no
// configuration file) with 80x25 sessions, their screens read back with colours and keys
// typed into them by tmux key name.
#include <chrono>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

std::string tmuxProgram();  // "" when tmux is not installed

// One cell of a captured screen, colours as PC colour numbers (0-15); -1 is the
// terminal's default.
struct Cell {
  std::string ch;
  int fg = -1;
  int bg = -1;
};
using Row = std::vector<Cell>;

std::vector<Row> parseCapture(const std::string& captured);  // `capture-pane -p -e` text
std::string text(const Row& row, std::size_t from = 0, std::size_t to = 80);  // trailing blanks dropped

class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  void newSession(const std::string& name, const std::string& shellCommand);
  std::vector<Row> screen(const std::string& name);
  std::vector<std::string> lines(const std::string& name);  // plain rows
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
