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
#include "pc/host.hpp"
#include "pc/dos.hpp"

namespace install {
namespace {

// What the file's last line lacks of its CR LF. Appended without it, our command line
// would run on into the last line (another module's menu text) and spoil both entries;
// after a lone CR, a whole CR LF would leave that line ending in a stray CR.
std::string missingLineEnd(const std::string& list, const std::string& fileName) {
  pc::File file;
  openModuleList(file, list, fileName);
  std::uint8_t last = '\n';  // an empty file needs no line end either
  std::uint8_t block[4096];
  for (std::uint64_t total = 0;;) {
    std::size_t got = 0;
    checkIo(file.read(block, sizeof block, got), fileName);
    if (got == 0) break;
    total += got;
    if (total > MaxListBytes) checkIo(pc::doserr::NotEnoughMemory, fileName, "is larger than 1 MiB");
    last = block[got - 1];
  }
  checkIo(file.close(), fileName);
  if (last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
}

}  // namespace

void installEntry() {
  pc::console::writeLine("");
  pc::console::write("Enter FULL PATH to your LORD FILES : ");
  const std::string lordDir = pc::keyboard::readLine();
  pc::console::write("Enter FULL PATH to Quillery FILES : ");
  const std::string moduleDir = pc::keyboard::readLine();

  const std::string fileName = moduleListName(lordDir);
  const std::string list = findModuleList(fileName);
  const std::string lineEnd = missingLineEnd(list, fileName);
  // Written whole: a full disk or a kill half way leaves LORD's list as it was.
  pc::File file;
  checkIo(file.replaceAppend(list), fileName);
  if (!lineEnd.empty()) checkIo(file.write(lineEnd.data(), lineEnd.size()), fileName);
  checkIo(file.writeLine(entryCommandLine(moduleDir, lordDir)), fileName);
  checkIo(file.writeLine(MenuText), fileName);
  checkIo(file.close(), fileName);

  pc::console::writeLine("");
  pc::console::writeLine("Quillery Successfully Installed!");
}

}  // namespace install
