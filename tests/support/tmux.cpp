/*
 * Drives a tmux server by running the tmux program once per command and reading what it prints.
 * Each Tmux object has its own socket name, which every command passes along, so its sessions stay
 * apart from those of other objects. Captured text goes through parseCapture, which carries one
 * pen of colours across the rows and gives each character a cell; screen, lines, history and
 * waitFor all build on it. Terminal wraps one such server with a single session.
 */
#include "support/tmux.hpp"

#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/process.hpp"

namespace support {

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
  // Bits 1 and 3 (green and bright) stay, bits 0 and 2 change places: 1 becomes 4, 3 becomes 6 and
  // 9 becomes 12. The default -1 and palette numbers above 15 pass through unchanged.
  if (c < 0 || c > 15) return c;
  return (c & 0x0A) | ((c & 1) << 2) | ((c & 4) >> 2);
}

struct Pen {
  int fg = -1, bg = -1;
  bool bold = false;
};

// Applies the parameters between "ESC [" and "m" to the pen from left to right, so later ones win.
// An empty parameter counts as 0, which makes a bare "ESC [ m" a full reset. Codes not handled
// here leave the pen alone.
void applySgr(const std::string& params, Pen& pen) {
  std::vector<int> v;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = params.find(';', start);
    const std::string p = params.substr(start, semi - start);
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
      // 38 and 48 bring their own operands, which must be skipped or they would be read as codes
      // of their own. "38;5;208" stores 208 and skips two; any other form is taken as
      // "38;2;r;g;b", whose four operands are skipped with the colour left as it was.
      if (v[i + 1] == 5 && i + 2 < v.size()) {
        (x == 38 ? pen.fg : pen.bg) = v[i + 2];
        i += 2;
      } else {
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
      // Only colour sequences change the pen; others are passed over. A sequence cut off by the
      // end of the text leaves end at the size, so the loop stops.
      if (end < captured.size() && captured[end] == 'm') {
        applySgr(captured.substr(i + 2, end - i - 2), pen);
      }
      i = end + 1;
    } else if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      // The UTF-8 lead byte tells how many bytes the character has, so a multi-byte glyph fills
      // one cell and column numbers stay right.
      const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      // Bold brightens the eight basic foreground colours before the conversion: bold 3 becomes
      // 11, which is 14 as a PC colour. The default foreground stays -1 even when bold.
      const int fg = (pen.fg >= 0 && pen.fg < 8 && pen.bold) ? pen.fg + 8 : pen.fg;
      rows.back().push_back(Cell{captured.substr(i, len), pcColour(fg), pcColour(pen.bg)});
      i += len;
    }
  }
  // The newline after the last row has opened one more, empty row, which is no part of the screen.
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string text(const Row& row, std::size_t from, std::size_t to) {
  std::string t;
  for (std::size_t i = from; i < to && i < row.size(); ++i) t += row[i].ch;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

namespace {

// Counts the Tmux objects of this process; together with the process id it gives each its own
// socket name.
int sessions = 0;

}  // namespace

Tmux::Tmux()
    : socket_("quilry-tests-" + std::to_string(getpid()) + "-" + std::to_string(++sessions)) {
  if (tmuxProgram().empty()) throw std::runtime_error("tmux is not installed");
}

Tmux::~Tmux() { run({"kill-server"}); }

// Each call starts a tmux client of its own, waits up to 10 seconds for it and returns its output.
// The socket name comes before the command, as tmux wants its global options first.
std::string Tmux::run(std::vector<std::string> args) {
  DoorOptions options;
  options.program = tmuxProgram();
  options.args = {"-f", "/dev/null", "-L", socket_};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.caller = false;
  options.env = tmuxEnvironment();
  DoorProcess tmux(options);
  tmux.wait(10s);
  return tmux.console();
}

void Tmux::newSession(const std::string& name, const std::string& shellCommand, int columns,
                      int rows, bool remainOnExit) {
  run({"new-session", "-d", "-s", name, "-x", std::to_string(columns), "-y", std::to_string(rows),
       shellCommand});
  if (remainOnExit) run({"set-option", "-t", name, "remain-on-exit", "on"});
}

std::string Tmux::capture(const std::string& name, bool withColors) {
  return withColors ? run({"capture-pane", "-p", "-e", "-t", name})
                    : run({"capture-pane", "-p", "-t", name});
}

std::vector<Row> Tmux::screen(const std::string& name) {
  // -N keeps the blanks at the end of each row, so cells there that only have a background colour
  // are not lost.
  return parseCapture(run({"capture-pane", "-p", "-e", "-N", "-t", name}));
}

std::vector<std::string> Tmux::lines(const std::string& name) {
  std::vector<std::string> out;
  for (const Row& r : screen(name)) out.push_back(text(r));
  return out;
}

std::vector<std::string> Tmux::history(const std::string& name) {
  std::vector<std::string> out;
  // "-S -" starts at the oldest line of the history. The row's own size is passed to text because
  // its default stops at column 80.
  for (const Row& r : parseCapture(run({"capture-pane", "-p", "-S", "-", "-t", name})))
    out.push_back(text(r, 0, r.size()));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

int Tmux::cursorRow(const std::string& name) {
  const std::string y = run({"display-message", "-p", "-t", name, "#{cursor_y}"});
  // Anything that does not start with a digit, such as an error message, gives -1 here instead of
  // an exception from std::stoi.
  return y.empty() || y[0] < '0' || y[0] > '9' ? -1 : std::stoi(y);
}

void Tmux::resize(const std::string& name, int columns, int rows) {
  run({"resize-window", "-t", name, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void Tmux::pipeOutput(const std::string& name, const std::string& file) {
  run({"pipe-pane", "-o", "-t", name, "cat > " + shellQuote(file)});
}

// The needle loses its trailing blanks because lines() drops them from the rows: "MORE " would
// otherwise never match at a row's end. The screen is read afresh every 30 ms or so, and a needle
// of blanks alone matches any row.
bool Tmux::waitFor(const std::string& name, std::string needle, std::chrono::milliseconds limit) {
  while (!needle.empty() && needle.back() == ' ') needle.pop_back();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& l : lines(name)) {
      if (l.find(needle) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(30ms);
  }
  return false;
}

void Tmux::keys(const std::string& name, const std::vector<std::string>& keyNames) {
  std::vector<std::string> args{"send-keys", "-t", name};
  args.insert(args.end(), keyNames.begin(), keyNames.end());
  run(args);
}

void Tmux::type(const std::string& name, const std::string& literal) {
  // With -l tmux sends the text character by character: "Enter" is typed as five letters here,
  // while keys() would press the key.
  run({"send-keys", "-t", name, "-l", literal});
}

Terminal::Terminal(const std::string& command) {
  tmux_.newSession(Session, command, 80, 25, false);
}

}  // namespace support
