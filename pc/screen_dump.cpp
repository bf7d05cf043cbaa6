// The screen dump: the console's rows as text (UTF-8), an empty line, then the same rows
// as attributes in hex. Written under a temporary name and renamed, so a reader never
// sees half a screen.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "pc/console.hpp"
#include "pc/cp437.hpp"
#include "pc/internal.hpp"

namespace pc::detail {

bool writeScreenDump(const std::string& path) {
  std::string text;
  int rows = console::rows();
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= console::Columns; ++col)
      appendCp437AsUtf8(text, console::cell(col, row).ch);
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

  std::string temp = path + ".tmp" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace pc::detail
