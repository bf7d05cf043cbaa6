// The delay from a caller's key to its echo, over a socketpair, and over TCP on listen: and
// through a browser's WebSocket on ws:: the sysop opens the chat (F2 on the keyboard
// FIFO), where every key the caller types comes straight back.
// Goal: p50 0.1 ms, p99 0.5 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "delays.hpp"
#include "process_figures.hpp"
#include "quilry_harness.hpp"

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

}  // namespace
}  // namespace quilrybench
