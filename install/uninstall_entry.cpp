// Uninstalling: 3RDPARTY.DAT is read whole, and when a line names the program the file is
// written anew without that line and the menu line after it, replacing the old one whole.
// Every other line is kept as it was, however many lines the file has and however long
// they are, so the entries of other modules survive.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "install/actions.hpp"
#include "install/entry.hpp"
#include "install/io_check.hpp"
#include "install/module_list.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"

namespace install {
namespace {

// An empty file reads as one empty line.
std::vector<std::string> readAllLines(const std::string& list, const std::string& fileName) {
  pc::dos::File file;
  openModuleList(file, list, fileName);
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    bool eof = false;
    checkIo(file.readLine(line, eof), fileName);
    if (eof && line.empty() && !lines.empty()) break;  // nothing after the last line end
    lines.push_back(std::move(line));
    if (eof) break;
  }
  checkIo(file.close(), fileName);
  return lines;
}

// 1-based number of the last line holding the marker; 0 when none does.
std::size_t findEntry(const std::vector<std::string>& lines) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(EntryMarker) != std::string::npos) found = i + 1;
  }
  return found;
}

void writeAllLinesBut(const std::string& list, const std::string& fileName,
                      const std::vector<std::string>& lines, std::size_t entryLine) {
  pc::dos::File file;
  checkIo(file.replace(list), fileName);
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    if (number == entryLine || number == entryLine + 1) continue;
    checkIo(file.writeLine(lines[number - 1]), fileName);
  }
  checkIo(file.close(), fileName);
}

}  // namespace

void uninstallEntry() {
  pc::console::writeLine("");
  pc::console::write("Enter FULL PATH to your LORD FILES : ");
  const std::string lordDir = pc::console::readLine();

  const std::string fileName = moduleListName(lordDir);
  const std::string list = findModuleList(fileName);
  const std::vector<std::string> lines = readAllLines(list, fileName);
  const std::size_t entryLine = findEntry(lines);
  if (entryLine == 0) {
    pc::console::writeLine("");
    pc::console::writeLine("Quillery has not been installed yet!");
    return;
  }
  writeAllLinesBut(list, fileName, lines, entryLine);

  pc::console::writeLine("");
  pc::console::writeLine("Uninstalled!");
  pc::console::writeLine("<MORE>");
  pc::console::readKey();
}

}  // namespace install
