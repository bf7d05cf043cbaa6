/*
 * Runs a command through a shell line that leaves its results as files in one folder, then checks
 * what the terminal shows. A terminal has to run the text from Command::line first; exitCode then
 * polls for the file that appears last, after which both stty notes can be read. screenRows and
 * terminalRows turn a screen dump and the sysop's lines into rows, which endsWithScreenAndPrompt
 * looks for directly above the prompt.
 */
#include "support/sysop_shell.hpp"

#include <fstream>
#include <sstream>
#include <thread>

namespace sysopshell {

namespace {

// Inside single quotes the shell takes everything literally except a single quote, so each one
// closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string quoted(const std::filesystem::path& p) {
  std::string q = "'";
  for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string rightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

Command::Command(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::string Command::line(const std::string& command) const {
  const std::string rc = quoted(folder_ / "rc");
  // The exit code goes to a temporary name and is moved into place last, so a reader that finds rc
  // finds it whole, with stty.after already written. $? must be read directly after the command,
  // before another one replaces it.
  return "stty -a > " + quoted(folder_ / "stty.before") + "; " + command + "; echo $? > " + rc +
         ".tmp; stty -a > " + quoted(folder_ / "stty.after") + "; mv " + rc + ".tmp " + rc +
         "; PS1='" + Prompt + " ' exec sh -i";
}

int Command::exitCode(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(folder_ / "rc");
    int rc = -1;
    if (in >> rc) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return -1;
}

std::string Command::sttyBefore() const { return readAll(folder_ / "stty.before"); }
std::string Command::sttyAfter() const { return readAll(folder_ / "stty.after"); }

std::vector<std::string> screenRows(const std::filesystem::path& dump) {
  std::istringstream in(readAll(dump));
  std::vector<std::string> rows;
  for (std::string line; rows.size() < 25 && std::getline(in, line);)
    rows.push_back(rightTrimmed(line));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::vector<std::string> terminalRows(const std::vector<std::string>& lines,
                                      const std::filesystem::path& drive) {
  std::vector<std::string> rows;
  for (std::string line : lines) {
    if (const auto at = line.find("<drive>"); at != std::string::npos)
      line.replace(at, 7, drive.string());
    // The path goes in before the cut because its length moves the wrap: 100 characters become
    // rows of 80 and 20.
    for (std::size_t i = 0; i < line.size(); i += 80) rows.push_back(line.substr(i, 80));
  }
  return rows;
}

testing::AssertionResult endsWithScreenAndPrompt(const std::vector<std::string>& terminal,
                                                 const std::vector<std::string>& screen,
                                                 const std::vector<std::string>& after) {
  std::string shown;
  for (const std::string& row : terminal) shown += "|" + row + "\n";
  if (terminal.empty() || terminal.back() != Prompt)
    return testing::AssertionFailure() << "no prompt on the last row:\n" << shown;
  std::vector<std::string> expected = screen;
  expected.insert(expected.end(), after.begin(), after.end());
  if (terminal.size() < expected.size() + 1)
    return testing::AssertionFailure() << "fewer rows than the screen has:\n" << shown;
  // The size check above keeps this unsigned subtraction from wrapping. With 30 terminal rows and
  // 26 expected ones, top is 3: rows 3 to 28 are compared and row 29 is the prompt.
  const std::size_t top = terminal.size() - 1 - expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (rightTrimmed(terminal[top + i]) != expected[i])
      return testing::AssertionFailure() << "row " << i + 1 << " above the prompt should be \""
                                         << expected[i] << "\", the terminal has:\n"
                                         << shown;
  }
  return testing::AssertionSuccess();
}

}  // namespace sysopshell
