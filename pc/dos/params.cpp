// The program's command line.
#include <string>
#include <vector>

#include "pc/dos/dos.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"

namespace pc::dos {

namespace {
// Holds at least one entry at all times, since setParams refills an empty list, so paramCount
// never drops below 0.
std::vector<std::string> commandLine{"PROGRAM"};
}

int paramCount() { return static_cast<int>(commandLine.size()) - 1; }

std::string paramStr(int index) {
  // With entries 0 and 1, paramCount is 1 and index 2 or -1 gives an empty string.
  if (index < 0 || index >= static_cast<int>(commandLine.size())) return "";
  return commandLine[static_cast<std::size_t>(index)];
}

namespace core {

void setParams(std::vector<std::string> argv) {
  if (argv.empty()) argv.emplace_back("PROGRAM");
  commandLine = std::move(argv);
}

}  // namespace core

}  // namespace pc::dos
