// Installing: the entry goes at the end of 3RDPARTY.DAT. LORD's file must be there
// already (a missing one means a wrong path, so nothing is created), and an entry already
// present is not looked for.
#include <string>

#include "install/actions.hpp"
#include "install/entry.hpp"
#include "install/io_check.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/keyboard.hpp"

namespace install {

void installEntry() {
  pc::console::writeLine("");
  pc::console::write("Enter FULL PATH to your LORD FILES : ");
  const std::string lordDir = pc::keyboard::readLine();
  pc::console::write("Enter FULL PATH to Quillery FILES : ");
  const std::string moduleDir = pc::keyboard::readLine();

  const std::string fileName = moduleListName(lordDir);
  pc::File file;
  checkIo(file.append(fileName), fileName);
  checkIo(file.writeLine(entryCommandLine(moduleDir, lordDir)), fileName);
  checkIo(file.writeLine(MenuText), fileName);
  checkIo(file.close(), fileName);

  pc::console::writeLine("");
  pc::console::writeLine("Quillery Successfully Installed!");
}

}  // namespace install
