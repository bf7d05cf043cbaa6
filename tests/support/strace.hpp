#pragma once
// A program run under strace: to count its system calls, or to kill it at the n-th call
// of one kind, as a crash or a power cut there would.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace support {

std::string stracePath();  // empty when strace is not installed
inline bool haveStrace() { return !stracePath().empty(); }

// strace's arguments (before the program) to log every call to `log`.
std::vector<std::string> traceArgs(const std::filesystem::path& log);
// strace's arguments to send `signal` as the program enters its n-th call of `syscall`
// (strace's own log to `log`).
std::vector<std::string> signalArgs(const std::filesystem::path& log, const std::string& syscall,
                                    int n, const std::string& signal = "SIGKILL");
// strace's arguments to fail the n-th call of `syscall` with `error` ("EIO"), or with n 0
// every call.
std::vector<std::string> errorArgs(const std::filesystem::path& log, const std::string& syscall,
                                   int n, const std::string& error);
// strace's arguments to hold the program `micros` after each call of `syscall` on the file
// `only` returns, as a slow disk would (its opening is logged too).
std::vector<std::string> delayArgs(const std::filesystem::path& log, const std::string& syscall,
                                   long micros, const std::filesystem::path& only);
// The process a traced run's strace started (its first child), or -1 when none is there yet.
pid_t tracedChild(pid_t stracePid);
// The sanitizers' settings for a traced program: as the test's own, but without the leak
// check, which cannot run under a tracer. Set as ASAN_OPTIONS in the program's environment.
std::string asanOptionsUnderTrace();
// How many calls of each kind a log of traceArgs holds.
std::map<std::string, int> syscallCounts(const std::filesystem::path& log);
// The polls in a log that were to sleep (a poll with no time to wait only looks): each
// one a wake-up when it ends.
int sleepingPolls(const std::filesystem::path& log);

}  // namespace support
