#include "install/terminal.hpp"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "install/spawn.hpp"

namespace insttest {

std::string tmuxProgram() {
  for (const char* p : {"/usr/bin/tmux", "/usr/local/bin/tmux"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "";
}

namespace {

int counter = 0;

// Terminal colour numbers have red in bit 0 and blue in bit 2; the PC's the other way.
int pcColor(int terminalColor) {
  if (terminalColor < 0 || terminalColor > 15) return terminalColor;
  return (terminalColor & 0x0A) | ((terminalColor & 1) << 2) | ((terminalColor & 4) >> 2);
}

// Applies one SGR parameter list to the colour state.
void applySgr(const std::string& params, int& fg, bool& bold) {
  std::vector<int> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = params.find(';', start);
    const std::string v = params.substr(start, semi - start);
    values.push_back(v.empty() ? 0 : std::stoi(v));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      fg = -1;
      bold = false;
    } else if (v == 1) {
      bold = true;
    } else if (v == 22) {
      bold = false;
    } else if (v >= 30 && v <= 37) {
      fg = v - 30;
    } else if (v == 39) {
      fg = -1;
    } else if (v >= 90 && v <= 97) {
      fg = v - 90 + 8;
    } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      const bool indexed = values[i + 1] == 5;
      if (v == 38 && indexed && i + 2 < values.size()) fg = values[i + 2];
      i += indexed ? 2 : 4;
    }
  }
}

}  // namespace

std::vector<TermRow> parseCapture(const std::string& captured) {
  std::vector<TermRow> rows(1);
  int fg = -1;
  bool bold = false;
  for (std::size_t i = 0; i < captured.size();) {
    const unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        applySgr(captured.substr(i + 2, end - i - 2), fg, bold);
      }
      i = end + 1;
    } else if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      const int color = pcColor((fg >= 0 && fg < 8 && bold) ? fg + 8 : fg);
      rows.back().push_back(TermCell{captured.substr(i, len), color});
      i += len;
    }
  }
  return rows;
}

std::string rowText(const TermRow& row) {
  std::string text;
  for (const TermCell& cell : row) text += cell.ch;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Terminal::Terminal(const std::string& command)
    : socket_("quilinst-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter)) {
  if (tmuxProgram().empty()) throw std::runtime_error("tmux is not installed");
  tmux({"new-session", "-d", "-x", "80", "-y", "25", command});
}

Terminal::~Terminal() { tmux({"kill-server"}); }

std::string Terminal::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-f", "/dev/null", "-L", socket_};
  all.insert(all.end(), args.begin(), args.end());
  return spawnProgram(tmuxProgram(), all, {}, "").out;
}

std::string Terminal::screen(bool withColors) {
  return withColors ? tmux({"capture-pane", "-p", "-e"}) : tmux({"capture-pane", "-p"});
}

bool Terminal::waitFor(std::string text, std::chrono::milliseconds limit) {
  while (!text.empty() && text.back() == ' ') text.pop_back();  // tmux drops them
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void Terminal::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void Terminal::typeText(const std::string& text) { tmux({"send-keys", "-l", text}); }

}  // namespace insttest
