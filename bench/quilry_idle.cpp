// CPU used by QUILRY while it waits at a prompt with nobody typing: a door must give the
// machine back while it waits (goal: at most 0.1 % of one core). Measured from the
// scheduler's account of the process over a few seconds.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// The share of one core that process `pid` uses over 3 s of wall time.
void measureCpu(benchmark::State& state, pid_t pid) {
  double cpuPercent = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t c0 = processCpuNs(pid);
    std::this_thread::sleep_for(3s);
    const std::uint64_t c1 = processCpuNs(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpuPercent = 100.0 * static_cast<double>(c1 - c0) / 1e9 / wall;
  }
  state.counters["cpu_percent"] = cpuPercent;
}

void BM_IdleAtPrompt(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  LordScratch folder(line);
  Door door(line, folder);
  if (!door.waitFor("Shall you enter?")) {
    state.SkipWithError("no prompt");
    return;
  }
  std::this_thread::sleep_for(300ms);  // past the start-up's last output
  measureCpu(state, door.pid());
}

BENCHMARK(BM_IdleAtPrompt)
    ->ArgName("line")
    ->Arg(static_cast<int>(Line::Uart))
    ->Arg(static_cast<int>(Line::Fossil))
    ->Arg(static_cast<int>(Line::Local))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor under the figures above: a process that does nothing but wait one tick at a
// time in ppoll(), as idle must (it wakes at least once a tick so the program sees the
// clock move). What this costs is the machine's price of a timer wake-up.
void BM_BareTickWait(benchmark::State& state) {
  int fds[2];
  if (pipe(fds) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    const timespec tick{0, 54'925'494};
    while (ppoll(&p, 1, &tick, nullptr) == 0) {
    }
    _exit(0);
  }
  close(fds[0]);
  std::this_thread::sleep_for(300ms);
  measureCpu(state, child);
  close(fds[1]);  // the child's poll sees the end and it leaves
  waitpid(child, nullptr, 0);
}

BENCHMARK(BM_BareTickWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
