/*
 * Drives terminals for tests by running the tmux program once per operation, each time as a child
 * process whose printed output is the result. The commands of one object meet at the same server
 * because each passes the same socket name, and the pane's state lives in that server, not here. A
 * session must be created before its name is used elsewhere, and the destructor ends the server
 * with its sessions.
 */
#include "e2e/tmux.hpp"

#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "e2e/door_process.hpp"

namespace e2e {

namespace {

int sessions = 0;

}  // namespace

// The process id keeps test programs running side by side apart, and the counter separates objects
// within one program.
Tmux::Tmux() : socket_("quilry-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions)) {
  if (tmuxProgram().empty()) throw std::runtime_error("tmux is not installed");
}

Tmux::~Tmux() { run({"kill-server"}); }

std::string Tmux::run(std::vector<std::string> args) {
  DoorOptions options;
  options.program = tmuxProgram();
  options.args = {"-f", "/dev/null", "-L", socket_};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.caller = false;
  options.env = tmuxscreen::tmuxEnvironment();
  DoorProcess tmux(options);
  tmux.wait(10s);
  return tmux.console();
}

void Tmux::newSession(const std::string& name, const std::string& shellCommand, int columns,
                      int rows) {
  run({"new-session", "-d", "-s", name, "-x", std::to_string(columns), "-y", std::to_string(rows),
       shellCommand});
  // The pane stays after its program ends, so the last screen can still be read.
  run({"set-option", "-t", name, "remain-on-exit", "on"});
}

std::vector<Row> Tmux::screen(const std::string& name) {
  // -e keeps the colour sequences for the parser, and -N keeps trailing spaces.
  return parseCapture(run({"capture-pane", "-p", "-e", "-N", "-t", name}));
}

std::vector<std::string> Tmux::lines(const std::string& name) {
  std::vector<std::string> out;
  for (const Row& r : screen(name)) out.push_back(text(r));
  return out;
}

std::vector<std::string> Tmux::history(const std::string& name) {
  std::vector<std::string> out;
  for (const Row& r : parseCapture(run({"capture-pane", "-p", "-S", "-", "-t", name})))
    out.push_back(text(r, 0, r.size()));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void Tmux::resize(const std::string& name, int columns, int rows) {
  run({"resize-window", "-t", name, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void Tmux::pipeOutput(const std::string& name, const std::string& file) {
  // With -o a second call for the same pane closes the pipe rather than opening another.
  run({"pipe-pane", "-o", "-t", name, "cat > " + shellQuote(file)});
}

bool Tmux::waitFor(const std::string& name, const std::string& needle,
                   std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The needle must lie within one row, since rows are searched separately.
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
  // With -l the word Enter is typed as five letters, not pressed as a key.
  run({"send-keys", "-t", name, "-l", literal});
}

std::string shellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
    // reopens: it's becomes 'it'\''s'.
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace e2e
