#pragma once
// What the kernel says of a running process (/proc), and the bare C floors the
// benchmarks measure beside QUILRY (bench/floors/*.c, built as BUILD_DIR/floor_*).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quilrybench {

// The number after "key:" in a /proc file of `pid` ("status", "smaps_rollup"); -1 when absent.
inline long long procField(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream rest(line.substr(key.size() + 1));
    long long v = -1;
    rest >> v;
    return v;
  }
  return -1;
}

// Times the process has been switched out (waits ended plus preemptions), over all its
// threads: each wait that ends is one wake-up.
inline long long contextSwitches(pid_t pid) {
  long long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& t : std::filesystem::directory_iterator(tasks)) {
    std::ifstream in(t.path() / "status");
    std::string line;
    while (std::getline(in, line)) {
      for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        if (line.rfind(key, 0) == 0) total += std::stoll(line.substr(std::string(key).size()));
      }
    }
  }
  return total;
}

// Starts `argv` (argv[0] a path), in `cwd` when given, with the descriptors given as (target,
// source) pairs put in place; every other descriptor of ours that is not O_CLOEXEC goes along.
inline pid_t spawn(const std::vector<std::string>& argv,
                   const std::vector<std::pair<int, int>>& fds, char* const* envp = environ,
                   const char* cwd = nullptr) {
  // Through copies above any target, so that no dup2 finds its source already in place
  // (that would leave the descriptor to close on exec) or overwritten by an earlier one.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::vector<int> copies;
  for (auto [target, source] : fds) {
    copies.push_back(fcntl(source, F_DUPFD_CLOEXEC, 64));
    posix_spawn_file_actions_adddup2(&fa, copies.back(), target);
  }
  if (cwd != nullptr) posix_spawn_file_actions_addchdir_np(&fa, cwd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp);
  posix_spawn_file_actions_destroy(&fa);
  for (int c : copies) close(c);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// The idle floor: a C loop that waits one tick at a time in ppoll() until its input, a
// pipe held here, closes.
class TickWaitFloor {
 public:
  TickWaitFloor() {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = spawn({BUILD_DIR "/floor_tick_wait"}, {{0, p[0]}});
    close(p[0]);
    input_ = p[1];
  }
  ~TickWaitFloor() {
    close(input_);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace quilrybench
