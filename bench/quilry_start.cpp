// From exec to the first byte at the caller: QUILRY started as a BBS starts it, the
// caller's socket inherited as descriptor 3, timed from the spawn until that socket has
// something to read (goal: at most 1.5 times the floor). The floor is a C program that
// writes one byte to descriptor 3 and exits, started the same way with the same
// environment. Each iteration starts the floor and then QUILRY, so that both meet the
// same load of a shared machine; ratio_p50 is QUILRY's p50 over the floor's.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "delays.hpp"
#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// Spawns `argv` and times it, into `delays`, until its first byte on descriptor 3;
// false when none comes.
bool timeFirstByte(const std::vector<std::string>& argv, char* const* envp, const char* cwd,
                   int devnull, Delays& delays, benchmark::State* timed) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  delays.start();
  const pid_t pid =
      spawn(argv, {{0, devnull}, {1, devnull}, {2, devnull}, {3, pair[1]}}, envp, cwd);
  pollfd p{pair[0], POLLIN, 0};
  const bool came = poll(&p, 1, 10000) == 1;
  if (came && timed != nullptr) delays.stop(*timed);
  if (came && timed == nullptr) delays.stopUntimed();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(pair[0]);
  close(pair[1]);
  return came;
}

void BM_ExecToFirstByte(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  LordScratch folder(line);
  const std::vector<std::string> env = doorEnvironment(line, folder, {});
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string cwd = folder.lord().string();
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  Delays door, floor;
  for (auto _ : state) {
    if (!timeFirstByte({BUILD_DIR "/floor_one_byte"}, envp.data(), cwd.c_str(), devnull, floor,
                       nullptr) ||
        !timeFirstByte({quilryProgram(), "1", "C:\\LORD"}, envp.data(), cwd.c_str(), devnull,
                       door, &state)) {
      state.SkipWithError("no first byte");
      break;
    }
  }
  close(devnull);
  door.report(state);
  floor.report(state, false, "floor_");
  state.counters["ratio_p50"] = door.p50() / floor.p50();
}

BENCHMARK(BM_ExecToFirstByte)
    ->Apply(remoteLines)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quilrybench
