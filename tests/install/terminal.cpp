/*
 * Drives tmux through its command line: each operation is a separate tmux process run by
 * spawnProgram, and the shared socket name leads them all to the same server. The constructor
 * starts that server with its session, and the destructor ends it.
 */
#include "install/terminal.hpp"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "install/spawn.hpp"

namespace insttest {

namespace {

int counter = 0;

}  // namespace

// The process id keeps parallel test programs apart, the counter several terminals within one
// program.
Terminal::Terminal(const std::string& command)
    : socket_("quilinst-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter)) {
  if (tmuxProgram().empty()) throw std::runtime_error("tmux is not installed");
  tmux({"new-session", "-d", "-x", "80", "-y", "25", command});
}

Terminal::~Terminal() { tmux({"kill-server"}); }

std::string Terminal::tmux(const std::vector<std::string>& args) {
  // The empty configuration file keeps the user's own tmux settings from changing what the tests
  // see.
  std::vector<std::string> all{"-f", "/dev/null", "-L", socket_};
  all.insert(all.end(), args.begin(), args.end());
  return spawnProgram(tmuxProgram(), all, tmuxscreen::tmuxEnvironment(), "").out;
}

std::string Terminal::screen(bool withColors) {
  return withColors ? tmux({"capture-pane", "-p", "-e"}) : tmux({"capture-pane", "-p"});
}

// Takes a new capture about every 50 ms; a limit of zero returns false without looking.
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
