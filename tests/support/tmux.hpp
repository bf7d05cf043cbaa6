#pragma once
// Real terminals for the sysop and the caller: a private tmux server (its own socket, no
// configuration file) with 80x25 sessions, their screens read back with colours (the
// `capture-pane -p -e` text turned into rows of cells, colours as PC colour numbers) and
// keys typed into them by tmux key name.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace support {

using namespace std::chrono_literals;

std::string tmuxProgram();  // "" when tmux is not installed
// What a test's tmux server starts with on top of the test's own environment: a UTF-8
// locale whatever the test's, so that the console's glyphs show as Unicode in its panes.
std::map<std::string, std::string> tmuxEnvironment();

// One cell of a captured screen, colours as PC colour numbers (0-15); -1 is the
// terminal's default.
struct Cell {
  std::string ch;
  int fg = -1;
  int bg = -1;
};
using Row = std::vector<Cell>;

std::vector<Row> parseCapture(const std::string& captured);
// The characters of columns [from, to), trailing blanks dropped.
std::string text(const Row& row, std::size_t from = 0, std::size_t to = 80);

class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // With `remainOnExit` the pane stays after its program ends, so the last screen can
  // still be read.
  void newSession(const std::string& name, const std::string& shellCommand, int columns = 80,
                  int rows = 25, bool remainOnExit = true);
  // The pane's text as tmux gives it, trailing blanks of each row dropped, with the
  // colours' escape sequences or without.
  std::string capture(const std::string& name, bool withColors = false);
  std::vector<Row> screen(const std::string& name);
  std::vector<std::string> lines(const std::string& name);  // plain rows
  // Every row the pane has held, its scrolled-off history first, to the last non-empty one.
  std::vector<std::string> history(const std::string& name);
  // The row (0-based) the terminal's cursor is on; -1 when tmux does not say.
  int cursorRow(const std::string& name);
  void resize(const std::string& name, int columns, int rows);
  // From now on every byte the program in the pane writes to its terminal goes to `file`.
  void pipeOutput(const std::string& name, const std::string& file);
  // Waits until some row of the screen holds `needle` (its trailing blanks aside, as the
  // rows have none); false at the limit.
  bool waitFor(const std::string& name, std::string needle, std::chrono::milliseconds limit = 10s);
  void keys(const std::string& name, const std::vector<std::string>& keyNames);
  void type(const std::string& name, const std::string& literal);

 private:
  std::string run(std::vector<std::string> args);
  std::string socket_;
};

// One program in an 80x25 window of a tmux server of its own, gone with the server when
// the program ends.
class Terminal {
 public:
  explicit Terminal(const std::string& command);
  std::string screen(bool withColors = false) { return tmux_.capture(Session, withColors); }
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 10s) {
    return tmux_.waitFor(Session, text, limit);
  }
  void sendKeys(const std::vector<std::string>& keys) { tmux_.keys(Session, keys); }
  void typeText(const std::string& text) { tmux_.type(Session, text); }

 private:
  static constexpr const char* Session = "terminal";
  Tmux tmux_;
};

}  // namespace support
