/*
 * Builds argument lists that make strace record, fail, delay or signal a program's system calls,
 * and reads back the logs it writes. The lists hold strace's own options only, follow child
 * processes and send the trace to a log file, which syscallCounts and sleepingPolls then scan line
 * by line.
 */
#include "support/strace.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace support {

std::string stracePath() {
  for (const char* p : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

std::string asanOptionsUnderTrace() {
  const char* own = std::getenv("ASAN_OPTIONS");
  // LeakSanitizer does not work under ptrace, which strace relies on. Settings already present are
  // kept in front, joined by a colon: "a=1" becomes "a=1:detect_leaks=0".
  return std::string(own != nullptr ? own : "") + (own != nullptr && *own != '\0' ? ":" : "") +
         "detect_leaks=0";
}

std::vector<std::string> traceArgs(const std::filesystem::path& log) {
  return {"-f", "-qq", "-o", log.string()};
}

std::vector<std::string> signalArgs(const std::filesystem::path& log, const std::string& syscall,
                                    int n, const std::string& signal) {
  return {"-f", "-qq",
          "-o", log.string(),
          "-e", "trace=" + syscall,
          "-e", "inject=" + syscall + ":signal=" + signal + ":when=" + std::to_string(n)};
}

std::vector<std::string> errorArgs(const std::filesystem::path& log, const std::string& syscall,
                                   int n, const std::string& error) {
  // An n of 0 or less leaves out the when= part, so every call of that name fails; 3 fails only
  // the third.
  return {
      "-f", "-qq",
      "-o", log.string(),
      "-e", "trace=" + syscall,
      "-e", "inject=" + syscall + ":error=" + error + (n > 0 ? ":when=" + std::to_string(n) : "")};
}

std::vector<std::string> delayArgs(const std::filesystem::path& log, const std::string& syscall,
                                   long micros, const std::filesystem::path& only) {
  // -P limits the trace to calls that concern `only`. The delay is in microseconds and comes
  // before the call returns: 250000 holds it for a quarter of a second.
  return {"-f", "-qq",
          "-o", log.string(),
          "-P", only.string(),
          "-e", "trace=openat," + syscall,
          "-e", "inject=" + syscall + ":delay_exit=" + std::to_string(micros)};
}

pid_t tracedChild(pid_t stracePid) {
  std::ifstream in("/proc/" + std::to_string(stracePid) + "/task/" + std::to_string(stracePid) +
                   "/children");
  long child = -1;
  // The file lists the ids of the direct children; the first is taken, and a missing or empty file
  // gives -1.
  if (!(in >> child)) return -1;
  return static_cast<pid_t>(child);
}

std::map<std::string, int> syscallCounts(const std::filesystem::path& log) {
  std::map<std::string, int> counts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    // "PID  name(args) = result"; resumed and signal lines have no such name.
    const std::size_t start = line.find_first_not_of(' ', line.find(' '));
    if (start == std::string::npos) continue;
    const std::size_t paren = line.find('(', start);
    if (paren == std::string::npos) continue;
    const std::string name = line.substr(start, paren - start);
    // "<... read resumed>" fails this test on its first character, so a call split over two lines
    // counts once, by its unfinished half.
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
      continue;
    ++counts[name];
  }
  return counts;
}

int sleepingPolls(const std::filesystem::path& log) {
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t call = line.find("poll(");
    if (call == std::string::npos) continue;
    // Cutting at the last ") = " leaves the time-out at the end: "poll([...], 1, 0) = 0 (Timeout)"
    // becomes "poll([...], 1, 0", which ends in ", 0" and is not counted.
    const std::size_t end = line.rfind(") = ");
    const std::string args =
        line.substr(call, end == std::string::npos ? std::string::npos : end - call);
    // ppoll's time-out is a timespec, poll's in milliseconds.
    const bool ppoll = call > 0 && line[call - 1] == 'p';
    const bool looks =
        ppoll ? args.find("{tv_sec=0, tv_nsec=0}") != std::string::npos : args.ends_with(", 0");
    n += !looks;
  }
  return n;
}

}  // namespace support
