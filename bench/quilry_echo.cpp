// The delay from a caller's key to its echo, over a socketpair, and over TCP on listen: and
// through a browser's WebSocket on ws:: the sysop opens the chat (F2 on the keyboard
// FIFO), where every key the caller types comes straight back.
// Goal: p50 0.1 ms, p99 0.5 ms.
// And what such a key costs the door over TCP: its CPU and system calls per key on ws:
// beside listen: (goal: ws: at most 1.1 times listen:'s CPU).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "delays.hpp"
#include "process_figures.hpp"
#include "quilry_harness.hpp"
#include "support/scratch_folder.hpp"
#include "support/strace.hpp"

namespace quilrybench {
namespace {

// The chat's echo of 'x', `via` the given way; 'x' is in no sequence the chat sends, so
// its arrival is the echo.
void chatEcho(benchmark::State& state, Line line, Via via) {
  LordScratch folder(line);
  KeysFifo keys;
  Door door(line, via, folder, {"DOORPC_KEYS=" + keys.path()});
  if (!door.connected()) {
    state.SkipWithError((std::string("no ") + viaName(via) + ": line").c_str());
    return;
  }
  if (!enterChat(state, door, keys)) return;

  Delays delays;
  for (auto _ : state) {
    const std::size_t from = door.received().size();
    delays.start();
    door.send("x");
    if (!door.waitFor("x", from, 2s)) {
      state.SkipWithError("no echo");
      break;
    }
    delays.stop(state);
  }
  delays.report(state, true);
}

void BM_ChatEcho(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  chatEcho(state, line, Via::Pair);
}

BENCHMARK(BM_ChatEcho)
    ->Apply(remoteLines)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same over TCP: a caller's terminal program on listen:, a browser's key through the
// WebSocket on ws: (one masked frame a key, the echo in the line's binary frame).
void BM_ChatEchoOverTcp(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  const Via via = static_cast<Via>(state.range(1));
  state.SetLabel(std::string(lineName(line)) + " " + viaName(via));
  chatEcho(state, line, via);
}

BENCHMARK(BM_ChatEchoOverTcp)
    ->Apply(tcpLines)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The echo of "Y" at a yes/no prompt: the adoption's "Fork over the money?", reached by a
// first "y" and "a", a fresh call each time.
void BM_YesNoEcho(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  Delays delays;
  for (auto _ : state) {
    LordScratch folder(line);
    Door door(line, folder);
    bool ok = door.waitFor(support::visit::kEnter);
    if (ok) door.send("y");
    ok = ok && door.waitFor(support::visit::kMenu);
    if (ok) door.send("a");
    ok = ok && door.waitFor("Fork over the money?");
    if (!ok) {
      state.SkipWithError("no prompt");
      break;
    }
    std::this_thread::sleep_for(50ms);
    door.pump(0);
    const std::size_t from = door.received().size();
    delays.start();
    door.send("y");
    if (!door.waitFor("Y", from, 2s)) {
      state.SkipWithError("no echo");
      break;
    }
    delays.stop(state);
  }
  delays.report(state);
}

BENCHMARK(BM_YesNoEcho)
    ->Apply(remoteLines)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor under the echo figures: the same round trip over a socketpair to a process
// that does nothing but block in read() and write each byte back.
void BM_RawRoundTrip(benchmark::State& state) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(sv[0]);
    char c;
    while (read(sv[1], &c, 1) == 1 && write(sv[1], &c, 1) == 1) {
    }
    _exit(0);
  }
  close(sv[1]);
  Delays delays;
  for (auto _ : state) {
    char c = 'x';
    delays.start();
    if (write(sv[0], &c, 1) != 1 || read(sv[0], &c, 1) != 1) {
      state.SkipWithError("round trip");
      break;
    }
    delays.stop(state);
  }
  close(sv[0]);
  waitpid(child, nullptr, 0);
  delays.report(state);
}

BENCHMARK(BM_RawRoundTrip)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor under the TCP figures: the same round trip to a C program that takes the call
// on a listening socket and writes back what comes (listen:), or, for ws:, unmasks each
// frame and sends it back as a binary frame, through the same client as the door's.
void BM_FloorSocketEcho(benchmark::State& state) {
  const Via via = static_cast<Via>(state.range(0));
  state.SetLabel(viaName(via));
  int port = 0;
  const int listener = support::loopbackListener(port);
  std::vector<std::string> argv{BUILD_DIR "/floor_socket_echo"};
  if (via == Via::Ws) argv.emplace_back("ws");
  const pid_t child = spawn(argv, {{3, listener}});
  close(listener);
  {
    TcpCaller caller(port, via == Via::Ws);
    std::string got;
    Delays delays;
    for (auto _ : state) {
      const std::size_t from = got.size();
      delays.start();
      caller.send("x");
      while (got.size() == from) {
        pollfd p{caller.fd(), POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || !caller.take(got)) break;
      }
      if (got.size() == from) {
        state.SkipWithError("no echo");
        break;
      }
      delays.stop(state);
    }
    delays.report(state);
  }
  waitpid(child, nullptr, 0);
}

BENCHMARK(BM_FloorSocketEcho)
    ->ArgName("via")
    ->Arg(static_cast<int>(Via::Listen))
    ->Arg(static_cast<int>(Via::Ws))
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- what a key costs the process that echoes it ----

// A process that echoes the caller's keys, and the caller's way to type one and wait for
// its echo (false when none came).
struct Echoer {
  pid_t pid;
  std::function<bool()> typeKey;
};

// Per key: the CPU of each round of keys (ns), the wake-ups and the system calls.
struct KeyCost {
  std::vector<double> roundNs;
  long long wakeups = 0;
  long long syscalls = 0;
  int keys = 0, tracedKeys = 0;

  // The middle round's: a round that another process's load or an interrupt storm fell
  // on moves it less than the mean.
  double cpuUs() {
    std::sort(roundNs.begin(), roundNs.end());
    return roundNs[roundNs.size() / 2] / 1e3;
  }
};

// A round of `keys` keys, the process's CPU over them (the scheduler's account) and its
// wake-ups added to `cost`; false when an echo did not come.
bool timeKeys(const Echoer& e, int keys, KeyCost& cost) {
  const std::uint64_t c0 = processCpuNs(e.pid);
  const long long s0 = contextSwitches(e.pid);
  for (int i = 0; i < keys; ++i)
    if (!e.typeKey()) return false;
  cost.roundNs.push_back(static_cast<double>(processCpuNs(e.pid) - c0) / keys);
  cost.wakeups += contextSwitches(e.pid) - s0;
  cost.keys += keys;
  return true;
}

// The calls strace's summary (-c) in `file` counts in all; -1 when it has none.
long long straceTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long long total = -1;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    long long calls = 0;
    std::string name;
    if (words >> calls >> name && name == "total") total = calls;
  }
  return total;
}

// `keys` keys with strace attached to the process, counting its system calls (a pass of
// its own: a traced call costs many times an untraced one, so no CPU is taken here). The
// caller types a key only once its echo came, so each key finds the process asleep in its
// wait and does the same work whether traced or not. False when strace or an echo failed.
bool countKeys(const Echoer& e, int keys, const std::string& summary, KeyCost& cost) {
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);  // its "attached" lines
  const pid_t tracer = spawn({support::stracePath(), "-c", "-f", "-U", "calls,name", "-o", summary,
                              "-p", std::to_string(e.pid)},
                             {{2, quiet}});
  close(quiet);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (procField(e.pid, "status", "TracerPid") != tracer) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(tracer, SIGKILL);
      waitpid(tracer, nullptr, 0);
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  bool ok = true;
  for (int i = 0; ok && i < keys; ++i) ok = e.typeKey();
  kill(tracer, SIGTERM);  // detaches and writes the summary
  waitpid(tracer, nullptr, 0);
  const long long calls = straceTotal(summary);
  if (!ok || calls < 0) return false;
  cost.syscalls += calls;
  cost.tracedKeys += keys;
  return true;
}

constexpr int kRounds = 40, kKeysPerRound = 100, kTracedKeys = 1000;

// This benchmark and every process it starts from now on on the CPU it runs on, until it
// goes. A key's round trip between two CPUs costs the woken process the other CPU's wake
// from its idle state (on this virtual machine some 15 µs a key, varying by tens of per
// cent with where the scheduler puts each process), which would bury what the line itself
// costs.
class OneCpu {
 public:
  OneCpu() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCpu() { sched_setaffinity(0, sizeof before_, &before_); }
  OneCpu(const OneCpu&) = delete;
  OneCpu& operator=(const OneCpu&) = delete;

 private:
  cpu_set_t before_;
};

// Listen: and ws: in turn, a round of keys each, so a change in the machine's load falls
// on both alike; then each with its calls counted. Counters per key: CPU in µs (the middle
// round's), system calls, wake-ups, and ws:'s CPU over listen:'s.
void keyCosts(benchmark::State& state, const Echoer& listen, const Echoer& ws,
              const std::filesystem::path& folder) {
  if (support::stracePath().empty()) {
    state.SkipWithError("no strace");
    return;
  }
  for (auto _ : state) {
    KeyCost costs[2];
    const Echoer* echoers[2] = {&listen, &ws};
    for (int i = 0; i < 2; ++i) {  // the first keys of a call find pages yet untouched
      if (!timeKeys(*echoers[i], kKeysPerRound, costs[i])) {
        state.SkipWithError("no echo");
        return;
      }
      costs[i] = {};
    }
    for (int r = 0; r < kRounds; ++r) {
      for (int k = 0; k < 2; ++k) {
        const int i = r % 2 == 0 ? k : 1 - k;  // each goes first in half the rounds
        if (!timeKeys(*echoers[i], kKeysPerRound, costs[i])) {
          state.SkipWithError("no echo");
          return;
        }
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (!countKeys(*echoers[i], kTracedKeys, (folder / "strace.txt").string(), costs[i])) {
        state.SkipWithError("strace counted nothing");
        return;
      }
    }
    const char* names[2] = {"listen_", "ws_"};
    double cpuUs[2];
    for (int i = 0; i < 2; ++i) {
      cpuUs[i] = costs[i].cpuUs();
      state.counters[std::string(names[i]) + "cpu_us"] = cpuUs[i];
      state.counters[std::string(names[i]) + "syscalls"] =
          static_cast<double>(costs[i].syscalls) / costs[i].tracedKeys;
      state.counters[std::string(names[i]) + "wakeups"] =
          static_cast<double>(costs[i].wakeups) / costs[i].keys;
    }
    state.counters["ws_over_listen"] = cpuUs[1] / cpuUs[0];
  }
}

// The door's side: each line's caller in the sysop's chat, a key typed and its echo awaited.
void BM_KeyCostOverTcp(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  state.SetLabel(lineName(line));
  OneCpu pinned;
  LordScratch listenFolder(line), wsFolder(line);
  KeysFifo listenKeys, wsKeys;
  Door listenDoor(line, Via::Listen, listenFolder, {"DOORPC_KEYS=" + listenKeys.path()});
  Door wsDoor(line, Via::Ws, wsFolder, {"DOORPC_KEYS=" + wsKeys.path()});
  if (!listenDoor.connected() || !wsDoor.connected()) {
    state.SkipWithError("no listen: or ws: line");
    return;
  }
  if (!enterChat(state, listenDoor, listenKeys) || !enterChat(state, wsDoor, wsKeys)) return;
  auto typer = [](Door& door) {
    return [&door] {
      const std::size_t from = door.received().size();
      door.send("x");
      return door.waitFor("x", from, 2s);
    };
  };
  keyCosts(state, {listenDoor.pid(), typer(listenDoor)}, {wsDoor.pid(), typer(wsDoor)},
           listenFolder.drive());
}

BENCHMARK(BM_KeyCostOverTcp)
    ->Apply(remoteLines)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor's side: the C program taking the call and echoing, for ws: unmasking each frame
// and sending it back as a binary frame, through the same client as the door's.
class FloorEcho {
 public:
  explicit FloorEcho(Via via) {
    int port = 0;
    const int listener = support::loopbackListener(port);
    std::vector<std::string> argv{BUILD_DIR "/floor_socket_echo"};
    if (via == Via::Ws) argv.emplace_back("ws");
    pid_ = spawn(argv, {{3, listener}});
    close(listener);
    caller_ = std::make_unique<TcpCaller>(port, via == Via::Ws);
  }
  ~FloorEcho() {
    caller_.reset();  // the floor ends with the call
    waitpid(pid_, nullptr, 0);
  }
  Echoer echoer() {
    return {pid_, [this] {
              const std::size_t from = got_.size();
              caller_->send("x");
              while (got_.size() == from) {
                pollfd p{caller_->fd(), POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0 || !caller_->take(got_)) return false;
              }
              return true;
            }};
  }

 private:
  pid_t pid_ = -1;
  std::unique_ptr<TcpCaller> caller_;
  std::string got_;
};

void BM_FloorKeyCost(benchmark::State& state) {
  OneCpu pinned;
  support::ScratchFolder folder;
  FloorEcho listen(Via::Listen), ws(Via::Ws);
  keyCosts(state, listen.echoer(), ws.echoer(), folder.path());
}

BENCHMARK(BM_FloorKeyCost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quilrybench
