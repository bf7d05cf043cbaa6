// The sysop's messages on standard error, unless standard error is the caller's line.
#include "pc/config/sysop_stream.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc::config::detail {
namespace {

bool stderrIsTheLine = false;

bool sameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Standard error leads to the caller: a line on the standard handles, or on a descriptor
// that is the same file (an inetd-style start hands one socket as all three).
bool stderrReachesTheCaller(const char* value) {
  const std::string v = value;
  const std::string backend = v.substr(0, v.find(','));
  if (backend == "stdio")
    return sameFile(STDIN_FILENO, STDERR_FILENO) || sameFile(STDOUT_FILENO, STDERR_FILENO);
  if (backend.rfind("fd:", 0) == 0) {
    char* end = nullptr;
    const long n = std::strtol(backend.c_str() + 3, &end, 10);
    if (end != backend.c_str() + 3 && *end == '\0' && n >= 0 && n < 65536)
      return n == STDERR_FILENO || sameFile(static_cast<int>(n), STDERR_FILENO);
  }
  return false;
}

}  // namespace

void decideSysopStream() {
  stderrIsTheLine = false;
  for (int n = 1; n <= 8; ++n) {
    const char* value = std::getenv(("DOORPC_COM" + std::to_string(n)).c_str());
    if (value == nullptr) continue;
    if (stderrReachesTheCaller(value)) stderrIsTheLine = true;
  }
}

void sysopMessage(const std::string& line) {
  if (stderrIsTheLine || line.empty()) return;
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace pc::config::detail
