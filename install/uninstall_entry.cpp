// Uninstalling: 3RDPARTY.DAT is read whole, and when a line names the program the file is
// written anew without that line and the menu line after it, replacing the old one whole.
// Every other line is kept, however many lines the file has and however long they are, so
// the entries of other modules survive; the text's lines are written back with CR LF, and
// whatever stands from the first Ctrl-Z on comes back byte for byte.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "install/actions.hpp"
#include "install/answers.hpp"
#include "install/entry.hpp"
#include "install/io_check.hpp"
#include "install/module_list.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"

namespace install {
namespace {

// A DOS text's lines: each without its line end, and the bytes it stands for.
struct Line {
  std::string text;  // without CR LF (or LF)
  std::string raw;   // as in the file, line end included
};

std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    Line line{text.substr(at, (end == std::string::npos ? text.size() : end) - at),
              text.substr(at, next - at)};
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    lines.push_back(std::move(line));
    at = next;
  }
  return lines;
}

// 1-based number of the last line holding the marker; 0 when none does.
std::size_t findEntry(const std::vector<Line>& lines) {
  std::size_t found = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text.find(EntryMarker) != std::string::npos) found = i + 1;
  }
  return found;
}

// An entry that an older installer put after the end mark, where LORD never read it: its
// two lines taken out of `rest`, every other byte kept. False when there is none.
bool takeEntryFromRest(std::string& rest) {
  std::size_t found = std::string::npos;
  for (std::size_t at = rest.find(EntryMarker); at != std::string::npos;
       at = rest.find(EntryMarker, at + 1))
    found = at;
  if (found == std::string::npos) return false;
  const std::size_t lineStart = rest.rfind('\n', found);
  // The end mark itself stays, even where the entry's line starts right after it.
  const std::size_t from = lineStart == std::string::npos ? 1 : lineStart + 1;
  std::size_t to = rest.find('\n', found);
  if (to != std::string::npos) to = rest.find('\n', to + 1);  // the menu line after it
  rest.erase(from, to == std::string::npos ? std::string::npos : to + 1 - from);
  return true;
}

}  // namespace

void uninstallEntry() {
  pc::console::writeLine("");
  const std::string lordDir = askPath("Enter FULL PATH to your LORD FILES : ");

  const std::string fileName = moduleListName(lordDir);
  const std::string list = findModuleList(fileName);
  ListParts parts = splitAtEndMark(readModuleList(list, fileName));
  const std::vector<Line> lines = linesOf(parts.text);
  const std::size_t entryLine = findEntry(lines);
  if (entryLine == 0 && !takeEntryFromRest(parts.rest)) {
    pc::console::writeLine("");
    pc::console::writeLine("Quillery has not been installed yet!");
    pc::run::report::ending(pc::run::report::Ending::Done);
    return;
  }
  std::string out;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    if (entryLine != 0 && (number == entryLine || number == entryLine + 1)) continue;
    const Line& line = lines[number - 1];
    const bool unended = number == lines.size() && line.raw.back() != '\n';
    // A last line that runs into the end mark without a line end still does, byte for
    // byte; at the file's end a last "line" of a lone CR is none.
    if (unended && !parts.rest.empty()) {
      out += line.raw;
    } else if (!(unended && line.text.empty())) {
      out += line.text + "\r\n";
    }
  }
  out += parts.rest;
  pc::dos::File file;
  checkIo(file.replace(list), fileName);
  checkIo(file.write(out.data(), out.size()), fileName);
  checkIo(file.close(), fileName);

  pc::console::writeLine("");
  pc::console::writeLine("Uninstalled!");
  pc::run::report::ending(pc::run::report::Ending::Done);
  pc::console::writeLine("<MORE>");
  pc::console::readKey();
}

}  // namespace install
