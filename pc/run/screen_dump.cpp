// The screen dump: the console's rows as text (UTF-8), an empty line, then the same rows
// as attributes in hex. A file is written under a new name and renamed, so a reader never
// sees half a screen.
#include <string>

#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/dos/replace.hpp"
#include "pc/line/cp437.hpp"
#include "pc/run/machine.hpp"

namespace pc::run::detail {

bool writeScreenDump(const std::string& path) {
  std::string text;
  int rows = console::rows();
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= console::Columns; ++col)
      line::appendCp437AsUtf8(text, console::cell(col, row).ch);
    text += '\n';
  }
  text += '\n';
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= console::Columns; ++col) {
      std::uint8_t a = console::cell(col, row).attr;
      text += Hex[a >> 4];
      text += Hex[a & 0x0F];
    }
    text += '\n';
  }

  // A regular file or a new name is replaced whole; a device, FIFO or terminal (a sysop's
  // reader) is written in place and stays what it is.
  dos::detail::Replacement r;
  if (dos::detail::openForReplacement(path, false, r) != 0) return false;
  if (!dos::detail::writeAll(r.fd, text.data(), text.size())) {
    dos::detail::dropReplacement(r);
    return false;
  }
  return dos::detail::finishReplacement(r) == 0;
}

}  // namespace pc::run::detail
