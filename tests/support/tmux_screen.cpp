/*
 * Turns the text of a captured tmux pane into rows of coloured cells. parseCapture walks the bytes
 * once with a single Pen, which applySgr changes at each colour sequence and which carries over
 * line ends. The pen holds terminal colour numbers; pcColour converts them only as a cell is
 * stored.
 */
#include "support/tmux_screen.hpp"

#include <unistd.h>

namespace tmuxscreen {

std::string tmuxProgram() {
  for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "";
}

std::map<std::string, std::string> tmuxEnvironment() {
  return {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}};
}

namespace {

// Terminal colour numbers have red in bit 0 and blue in bit 2, the PC's the other way.
int pcColour(int c) {
  if (c < 0 || c > 15) return c;
  // Bits 1 and 3 stay while bits 0 and 2 change places: terminal red 1 becomes 4, yellow 3 becomes
  // 6. The default -1 and palette numbers above 15 have already been returned unchanged.
  return (c & 0x0A) | ((c & 1) << 2) | ((c & 4) >> 2);
}

struct Pen {
  int fg = -1, bg = -1;
  bool bold = false;
};

void applySgr(const std::string& params, Pen& pen) {
  std::vector<int> v;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = params.find(';', start);
    const std::string p = params.substr(start, semi - start);
    // An empty parameter counts as 0, so a bare "ESC[m" resets the pen.
    v.push_back(p.empty() ? 0 : std::stoi(p));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    const int x = v[i];
    if (x == 0) {
      pen = Pen{};
    } else if (x == 1) {
      pen.bold = true;
    } else if (x == 22) {
      pen.bold = false;
    } else if (x >= 30 && x <= 37) {
      pen.fg = x - 30;
    } else if (x == 39) {
      pen.fg = -1;
    } else if (x >= 40 && x <= 47) {
      pen.bg = x - 40;
    } else if (x == 49) {
      pen.bg = -1;
    } else if (x >= 90 && x <= 97) {
      pen.fg = x - 90 + 8;
    } else if (x >= 100 && x <= 107) {
      pen.bg = x - 100 + 8;
    } else if ((x == 38 || x == 48) && i + 1 < v.size()) {
      if (v[i + 1] == 5 && i + 2 < v.size()) {
        (x == 38 ? pen.fg : pen.bg) = v[i + 2];
        i += 2;
      } else {
        // With the loop's own step this passes over the "2;r;g;b" of a direct colour, whose
        // numbers would otherwise be read as codes.
        i += 4;
      }
    }
  }
}

}  // namespace

std::vector<Row> parseCapture(const std::string& captured) {
  std::vector<Row> rows(1);
  Pen pen;
  for (std::size_t i = 0; i < captured.size();) {
    const unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        applySgr(captured.substr(i + 2, end - i - 2), pen);
      }
      // An unfinished sequence leaves end at the size, so this also ends the loop.
      i = end + 1;
    } else if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      // The lead byte gives the length of the UTF-8 character, so a cell holds a whole glyph.
      const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      // Bold brightens the first eight foregrounds only: bold red 1 becomes 9, stored as PC colour
      // 12.
      const int fg = (pen.fg >= 0 && pen.fg < 8 && pen.bold) ? pen.fg + 8 : pen.fg;
      rows.back().push_back(Cell{captured.substr(i, len), pcColour(fg), pcColour(pen.bg)});
      i += len;
    }
  }
  // A final newline has opened a row with nothing in it; empty input likewise gives no rows.
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string text(const Row& row, std::size_t from, std::size_t to) {
  std::string t;
  for (std::size_t i = from; i < to && i < row.size(); ++i) t += row[i].ch;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace tmuxscreen
