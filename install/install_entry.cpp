// Installing: the entry goes at the end of 3RDPARTY.DAT. LORD's file must be there
// already (a missing one means a wrong path, so nothing is created), and an entry already
// present is not looked for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/actions.hpp"
#include "install/entry.hpp"
#include "install/io_check.hpp"
#include "install/module_list.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"

namespace install {
namespace {

// DOS's append looks this far back from the end for a Ctrl-Z, the end of a text file.
constexpr std::size_t CtrlZWindow = 128;
constexpr char CtrlZ = '\x1A';

// Where the entry goes: the end of the file, or the first Ctrl-Z in its last 128 bytes
// (a DOS editor's end mark, which a DOS reader stops at), and what the text before it
// lacks of its last CR LF. Appended without it, our command line would run on into the
// last line (another module's menu text) and spoil both entries; after a lone CR, a whole
// CR LF would leave that line ending in a stray CR.
struct AppendPoint {
  std::uint32_t cutAt = 0;  // where a Ctrl-Z is written over
  bool cut = false;
  std::string lineEnd;
};

AppendPoint appendPoint(const std::string& list, const std::string& fileName) {
  pc::dos::File file;
  openModuleList(file, list, fileName);
  std::uint32_t size = 0;
  std::string tail;  // the last CtrlZWindow + 1 bytes: the window and the byte before it
  std::uint8_t block[4096];
  for (;;) {
    std::size_t got = 0;
    checkIo(file.read(block, sizeof block, got), fileName);
    if (got == 0) break;
    size += static_cast<std::uint32_t>(got);
    checkListSize(size, fileName);  // grown since it was opened
    tail.append(reinterpret_cast<const char*>(block), got);
    if (tail.size() > CtrlZWindow + 1) tail.erase(0, tail.size() - (CtrlZWindow + 1));
  }
  checkIo(file.close(), fileName);
  AppendPoint at;
  const std::size_t windowStart = tail.size() > CtrlZWindow ? tail.size() - CtrlZWindow : 0;
  std::size_t end = tail.size();  // the text's end within `tail`
  if (const std::size_t z = tail.find(CtrlZ, windowStart); z != std::string::npos) {
    at.cut = true;
    at.cutAt = size - static_cast<std::uint32_t>(tail.size() - z);
    end = z;
  }
  const char last = end == 0 ? '\n' : tail[end - 1];  // no text needs no line end either
  if (last != '\n') at.lineEnd = last == '\r' ? "\n" : "\r\n";
  return at;
}

// LORD runs the entry's command line, so a host path goes in as its DOS name.
std::string entryPath(const std::string& typed) {
  std::string dosName, why;
  if (pc::dos::dosNameOf(typed, dosName, why)) return dosName;
  pc::console::writeLine(why);
  pc::run::report::errorLine(why);
  pc::dos::halt(PathNotMapped);
}

}  // namespace

void installEntry() {
  pc::console::writeLine("");
  pc::console::write("Enter FULL PATH to your LORD FILES : ");
  const std::string lordDir = pc::console::readLine();
  pc::console::write("Enter FULL PATH to Quillery FILES : ");
  const std::string moduleDir = pc::console::readLine();
  const std::string lordName = entryPath(lordDir);
  const std::string entry = entryCommandLine(entryPath(moduleDir), lordName);

  const std::string fileName = moduleListName(lordDir);
  const std::string list = findModuleList(fileName);
  const AppendPoint at = appendPoint(list, fileName);
  // Written whole: a full disk or a kill half way leaves LORD's list as it was.
  pc::dos::File file;
  checkIo(file.replaceAppend(list), fileName);
  if (at.cut) {
    checkIo(file.seek(at.cutAt), fileName);
    checkIo(file.truncate(), fileName);
  }
  if (!at.lineEnd.empty()) checkIo(file.write(at.lineEnd.data(), at.lineEnd.size()), fileName);
  checkIo(file.writeLine(entry), fileName);
  checkIo(file.writeLine(MenuText), fileName);
  checkIo(file.close(), fileName);

  pc::console::writeLine("");
  pc::console::writeLine("Quillery Successfully Installed!");
}

}  // namespace install
