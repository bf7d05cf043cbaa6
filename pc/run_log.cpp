// The DOORPC_LOG line of a run, and the sysop's messages on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "pc/run_report.hpp"

namespace pc::detail {
namespace {

int logFd = -1;
bool stderrIsTheLine = false;

bool sameFile(int a, int b) {
  struct stat sa{}, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Standard error leads to the caller: a line on the standard handles, or on a descriptor
// that is the same file (an inetd-style start hands one socket as all three).
bool stderrReachesTheCaller(const char* value) {
  const std::string v = value;
  const std::string backend = v.substr(0, v.find(','));
  if (backend == "stdio") return sameFile(STDIN_FILENO, STDERR_FILENO) || sameFile(STDOUT_FILENO, STDERR_FILENO);
  if (backend.rfind("fd:", 0) == 0) {
    char* end = nullptr;
    const long n = std::strtol(backend.c_str() + 3, &end, 10);
    if (end != backend.c_str() + 3 && *end == '\0' && n >= 0 && n < 65536)
      return n == STDERR_FILENO || sameFile(static_cast<int>(n), STDERR_FILENO);
  }
  return false;
}

}  // namespace

bool openRunLog(const std::string& path, std::string& error) {
  closeRunLog();
  if (path.empty()) return true;
  logFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (logFd < 0) {
    error = "DOORPC_LOG: cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void appendRunLog(std::string_view program, int exitCode, const Settings& s) {
  if (logFd < 0) return;
  char when[32] = "-";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = logLine(when, program, exitCode, s);
  // One write on an O_APPEND descriptor: lines of runs on other nodes never interleave.
  ssize_t n;
  do n = ::write(logFd, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  closeRunLog();
}

void closeRunLog() {
  if (logFd >= 0) ::close(logFd);
  logFd = -1;
}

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

}  // namespace pc::detail
