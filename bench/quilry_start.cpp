// From exec to the first byte at the caller: QUILRY started as a BBS starts it, the
// caller's socket inherited as descriptor 3, timed from the spawn until that socket has
// something to read (goal: at most 1.5 times the floor). The floor is a C program that
// writes one byte to descriptor 3 and exits, started the same way in the same run.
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

// Spawns `argv` for each iteration and times it until its first byte on descriptor 3.
void timeFirstByte(benchmark::State& state, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env, const char* cwd) {
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  Delays delays;
  for (auto _ : state) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      state.SkipWithError("socketpair");
      break;
    }
    delays.start();
    const pid_t pid = spawn(argv, {{0, devnull}, {1, devnull}, {2, devnull}, {3, pair[1]}},
                            envp.data(), cwd);
    pollfd p{pair[0], POLLIN, 0};
    const bool came = poll(&p, 1, 10000) == 1;
    if (came) delays.stop(state);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pair[0]);
    close(pair[1]);
    if (!came) {
      state.SkipWithError("no first byte");
      break;
    }
  }
  close(devnull);
  delays.report(state);
}

void BM_ExecToFirstByte(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  LordScratch folder(line);
  timeFirstByte(state, {quilryProgram(), "1", "C:\\LORD"},
                doorEnvironment(line, folder, {}), folder.lord().c_str());
}

BENCHMARK(BM_ExecToFirstByte)
    ->Apply(remoteLines)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FloorExecToFirstByte(benchmark::State& state) {
  LordScratch folder(Line::Uart);  // the same environment, for the same exec
  timeFirstByte(state, {BUILD_DIR "/floor_one_byte"}, doorEnvironment(Line::Uart, folder, {}),
                folder.lord().c_str());
}

BENCHMARK(BM_FloorExecToFirstByte)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quilrybench
