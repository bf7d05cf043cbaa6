#include "install/io_check.hpp"

#include <string>

#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"

namespace install {

void checkIo(std::uint16_t dosError, std::string_view fileName, std::string_view why) {
  if (dosError == 0) return;
  std::string message =
      "I/O error " + std::to_string(dosError) + " (" + pc::dos::dosErrorText(dosError) + "): ";
  message += fileName;
  if (!why.empty()) {
    message += ' ';
    message += why;
  }
  pc::console::writeLine(message);
  // Repeated for the sysop with the host path, or the drive mapping that is missing.
  pc::run::report::errorLine(message);
  pc::run::report::ioError(fileName, dosError);
  pc::dos::halt(dosError);
}

}  // namespace install
