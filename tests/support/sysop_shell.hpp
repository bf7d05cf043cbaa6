#pragma once
// A program run from the sysop's interactive shell in a terminal: the terminal's settings
// (`stty -a`) noted before and after it, its exit code kept, then the shell's prompt. And
// what should then stand above that prompt: the console's last screen, as DOORPC_SCREEN
// has it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sysopshell {

inline const std::string Prompt = "quil$";

class Command {
 public:
  explicit Command(std::filesystem::path folder);  // where its notes go
  // The shell command line for a terminal that runs `command` this way.
  std::string line(const std::string& command) const;
  int exitCode(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;  // -1: not yet
  std::string sttyBefore() const;
  std::string sttyAfter() const;

 private:
  std::filesystem::path folder_;
};

// The text rows of a DOORPC_SCREEN file, trailing blanks and blank rows at the end dropped.
std::vector<std::string> screenRows(const std::filesystem::path& dump);

// The sysop's lines as an 80-column terminal shows them, each wrapped at the edge, with
// "<drive>" standing for `drive` (a scratch folder's path).
std::vector<std::string> terminalRows(const std::vector<std::string>& lines,
                                      const std::filesystem::path& drive);

// The terminal's rows (its history first) end with `screen`, the program's lines for the
// sysop after it (`after`, written once the console was down), and the prompt below them.
testing::AssertionResult endsWithScreenAndPrompt(const std::vector<std::string>& terminal,
                                                 const std::vector<std::string>& screen,
                                                 const std::vector<std::string>& after = {});

}  // namespace sysopshell
