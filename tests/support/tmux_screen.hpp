#pragma once
// Reading back a tmux pane: the tmux executable, and `capture-pane -p -e` text turned into
// rows of cells with their colours as PC colour numbers.
#include <map>
#include <string>
#include <vector>

namespace tmuxscreen {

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

}  // namespace tmuxscreen
