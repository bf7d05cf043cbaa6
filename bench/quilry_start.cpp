// From exec to the first byte at the caller: QUILRY started as a BBS starts it, the
// caller's socket inherited as descriptor 3, timed from the spawn until that socket has
// something to read (goal: at most 1.5 times the floor). The floor is a C program that
// writes one byte to descriptor 3 and exits, started the same way with the same
// environment. Each iteration starts the floor and then QUILRY, so that both meet the
// same load of a shared machine; ratio_p50 is QUILRY's p50 over the floor's. With tty:1
// the sysop's terminal is a pty on standard input and output (the console drawn with
// curses, TERM=xterm), as a BBS that keeps the sysop's terminal runs it; with tty:0 the
// console is streamed to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "delays.hpp"
#include "process_figures.hpp"
#include "quilry_harness.hpp"

namespace quilrybench {
namespace {

// Spawns `argv` and times it, into `delays`, until its first byte on descriptor 3;
// false when none comes.
// `console` is standard input and output.
bool timeFirstByte(const std::vector<std::string>& argv, char* const* envp, const char* cwd,
                   int console, int devnull, Delays& delays, benchmark::State* timed) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  delays.start();
  const pid_t pid =
      spawn(argv, {{0, console}, {1, console}, {2, devnull}, {3, pair[1]}}, envp, cwd);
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
  const bool tty = state.range(1) != 0;
  state.SetLabel(std::string(lineName(line)) + (tty ? ", tty console" : ", stream console"));
  LordScratch folder(line);
  std::vector<std::string> env = doorEnvironment(line, folder, {});
  int sysop = -1;  // the pty's master side: the sysop's terminal program
  int console = -1;
  if (tty) {
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) {
                               return e.rfind("DOORPC_CONSOLE=", 0) == 0 ||
                                      e.rfind("TERM=", 0) == 0;
                             }),
              env.end());
    env.push_back("DOORPC_CONSOLE=tty");
    env.push_back("TERM=xterm");
    sysop = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (sysop < 0 || fcntl(sysop, F_SETFL, O_NONBLOCK) != 0 || grantpt(sysop) != 0 ||
        unlockpt(sysop) != 0 ||
        (console = open(ptsname(sysop), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
      state.SkipWithError("no pty");
      return;
    }
  }
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string cwd = folder.lord().string();
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  Delays door, floor;
  for (auto _ : state) {
    if (!timeFirstByte({BUILD_DIR "/floor_one_byte"}, envp.data(), cwd.c_str(), devnull, devnull,
                       floor, nullptr) ||
        !timeFirstByte({quilryProgram(), "1", "C:\\LORD"}, envp.data(), cwd.c_str(),
                       tty ? console : devnull, devnull, door, &state)) {
      state.SkipWithError("no first byte");
      break;
    }
    if (tty) {
      char buf[4096];  // what curses drew: the next start finds the terminal empty
      while (read(sysop, buf, sizeof buf) > 0) {
      }
    }
  }
  close(devnull);
  if (tty) {
    close(console);
    close(sysop);
  }
  door.report(state);
  floor.report(state, false, "floor_");
  state.counters["ratio_p50"] = door.p50() / floor.p50();
}

BENCHMARK(BM_ExecToFirstByte)
    ->ArgsProduct({{static_cast<int>(Line::Uart), static_cast<int>(Line::Fossil)}, {0, 1}})
    ->ArgNames({"line", "tty"})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quilrybench
