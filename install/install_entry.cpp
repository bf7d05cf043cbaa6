// Installing: the entry goes at the end of 3RDPARTY.DAT's text, before the first Ctrl-Z
// where the file has one (the end mark of a DOS editor, where LORD stops reading), and
// every byte from that Ctrl-Z on stays as it was. LORD's file must be there already (a
// missing one means a wrong path, so nothing is created), and an entry already present is
// not looked for.
#include <cstddef>
#include <cstdint>
#include <string>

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

// What the text before the entry lacks of its last CR LF. Appended without it, our
// command line would run on into the last line (another module's menu text) and spoil
// both entries; after a lone CR, a whole CR LF would leave that line ending in a stray CR.
std::string missingLineEnd(const std::string& text) {
  const char last = text.empty() ? '\n' : text.back();  // no text needs no line end either
  if (last == '\n') return "";
  return last == '\r' ? "\n" : "\r\n";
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
  const std::string lordDir = askPath("Enter FULL PATH to your LORD FILES : ");
  const std::string moduleDir = askPath("Enter FULL PATH to Quillery FILES : ");
  const std::string lordName = entryPath(lordDir);
  const std::string entry = entryCommandLine(entryPath(moduleDir), lordName);

  const std::string fileName = moduleListName(lordDir);
  const std::string list = findModuleList(fileName);
  const ListParts parts = splitAtEndMark(readModuleList(list, fileName));
  const std::string added =
      missingLineEnd(parts.text) + entry + "\r\n" + std::string(MenuText) + "\r\n" + parts.rest;
  // Written whole: a full disk or a kill half way leaves LORD's list as it was.
  pc::dos::File file;
  checkIo(file.replaceAppend(list), fileName);
  if (!parts.rest.empty()) {
    checkIo(file.seek(static_cast<std::uint32_t>(parts.text.size())), fileName);
    checkIo(file.truncate(), fileName);
  }
  checkIo(file.write(added.data(), added.size()), fileName);
  checkIo(file.close(), fileName);

  pc::console::writeLine("");
  pc::console::writeLine("Quillery Successfully Installed!");
  pc::run::report::ending(pc::run::report::Ending::Done);
}

}  // namespace install
