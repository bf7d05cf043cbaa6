// The DOORPC_LOG line of a run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "pc/config/sysop_stream.hpp"
#include "pc/run/run_report.hpp"

namespace pc::run::detail {
namespace {

int logFd = -1;

}  // namespace

void openRunLog(const std::string& path) {
  closeRunLog();
  if (path.empty()) return;
  // Never waited for: a FIFO nobody reads fails at once (and a reader that goes away
  // later costs the line, not the run), and so does a log that cannot be opened; the run
  // goes on without it.
  logFd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (logFd < 0)
    config::detail::sysopMessage("DOORPC_LOG: cannot open " + path + ": " + std::strerror(errno) +
                                 " (the run goes on without it)");
}

void appendRunLog(std::string_view program, int exitCode, const config::Settings& s) {
  if (logFd < 0) return;
  char when[32] = "-";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr)
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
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

}  // namespace pc::run::detail
