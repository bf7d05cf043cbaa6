#pragma once
// QUILRY as LORD runs it, for the benchmarks: a scratch LORD folder, the caller on a
// socketpair handed over as descriptor 3 or over TCP (or no caller for a local call), the
// console discarded, the sysop's keys on a FIFO. Every wait has a limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/sockets.hpp"
#include "support/visit.hpp"
#include "tcp_caller.hpp"

namespace quilrybench {

using namespace std::chrono_literals;

enum class Line { Uart, Fossil, Local };

inline const char* lineName(Line l) {
  return l == Line::Uart ? "uart" : l == Line::Fossil ? "fossil" : "local";
}

// How a remote caller reaches the program: on a socketpair handed over as descriptor 3
// (`fd:3`, as a BBS hands a call over), or over TCP to a `listen:` line or, as a browser
// does, over a WebSocket to a `ws:` line, both on 127.0.0.1.
enum class Via { Pair, Listen, Ws };

inline const char* viaName(Via v) {
  return v == Via::Pair ? "fd" : v == Via::Listen ? "listen" : "ws";
}

// Benchmark arguments (->Apply): a caller on the UART and on the FOSSIL, and a local call.
inline void remoteLines(benchmark::internal::Benchmark* b) {
  b->ArgName("line")->Arg(static_cast<int>(Line::Uart))->Arg(static_cast<int>(Line::Fossil));
}
inline void allLines(benchmark::internal::Benchmark* b) {
  remoteLines(b);
  b->Arg(static_cast<int>(Line::Local));
}
// Each remote line's caller over TCP: listen: and ws: on the UART and on the FOSSIL.
inline void tcpLines(benchmark::internal::Benchmark* b) {
  b->ArgNames({"line", "via"})
      ->ArgsProduct({{static_cast<int>(Line::Uart), static_cast<int>(Line::Fossil)},
                     {static_cast<int>(Via::Listen), static_cast<int>(Via::Ws)}});
}

// PLAYER.DAT of three players, a drop file for node 1 naming the driver.
class LordScratch : public support::LordFolder {
 public:
  explicit LordScratch(Line line) {
    using support::kRecordSize, support::kGold, support::kChildren;
    std::string players(3 * kRecordSize, '\0');
    for (std::size_t r = 0; r < 3; ++r) {
      const std::uint32_t gold = 3000000;
      for (std::size_t i = 0; i < 4; ++i) {
        players[r * kRecordSize + kGold + i] = static_cast<char>(gold >> (8 * i));
      }
      players[r * kRecordSize + kChildren] = 5;
    }
    write("PLAYER.DAT", players);
    const char* port = line == Line::Local ? "0" : "1";
    const char* driver = line == Line::Uart ? "INTERNAL" : "FOSSIL";
    write("INFO.1", std::string("1\r\n3\r\nRIP NO\r\nFAIRY NO\r\n60\r\n1\r\nLady\r\nInk\r\n") +
                        port + "\r\n19200\r\n0\r\n" + driver + "\r\n0\r\nCLEAN MODE OFF\r\n");
  }
};

// User and system time of an ended child, in seconds.
inline double cpuSecs(const rusage& ru) {
  auto secs = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
  return secs(ru.ru_utime) + secs(ru.ru_stime);
}

// CPU time a process has used so far, in nanoseconds, from the scheduler's account of
// each of its threads.
inline std::uint64_t processCpuNs(pid_t pid) {
  std::uint64_t total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& t : std::filesystem::directory_iterator(tasks)) {
    std::ifstream in(t.path() / "schedstat");
    std::uint64_t ns = 0;
    in >> ns;
    total += ns;
  }
  return total;
}

// The program measured: this build's quilry, or QUILRY_BENCH_PROGRAM when set (another
// build of it, for a figure before and after a change).
inline std::string quilryProgram() {
  const char* p = std::getenv("QUILRY_BENCH_PROGRAM");
  return p != nullptr && *p != '\0' ? p : support::quilryProgram();
}

// The environment LORD's BBS would give QUILRY here: the host's own minus any DOORPC_
// setting, drive C at the scratch folder, the console streamed, the caller on
// descriptor 3 (none for a local call), the FOSSIL resident unless the drop file names
// the INTERNAL driver. `extraEnv` entries are NAME=VALUE.
inline std::vector<std::string> doorEnvironment(Line line, const LordScratch& folder,
                                                const std::vector<std::string>& extraEnv) {
  std::map<std::string, std::string> env{{"DOORPC_DRIVE_C", folder.drive().string()},
                                         {"DOORPC_CONSOLE", "stream"},
                                         {"DOORPC_FOSSIL", line == Line::Uart ? "off" : "on"}};
  if (line != Line::Local) env["DOORPC_COM1"] = "fd:3";
  for (const auto& e : extraEnv) env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
  return support::childEnvironment(env);
}

class Door {
 public:
  // `extraEnv` entries are NAME=VALUE; `wrapper`, when given, is the program that runs
  // QUILRY (its path first, then its arguments).
  Door(Line line, const LordScratch& folder, const std::vector<std::string>& extraEnv = {},
       const std::vector<std::string>& wrapper = {})
      : Door(line, Via::Pair, folder, extraEnv, wrapper) {}
  // A remote caller `via` the given way; for TCP, connected() says whether the line was
  // there to take the call. `command`, when given, is run in QUILRY's place (a floor).
  Door(Line line, Via via, const LordScratch& folder, const std::vector<std::string>& extraEnv = {},
       const std::vector<std::string>& wrapper = {}, const std::vector<std::string>& command = {})
      : line_(line) {
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> env = extraEnv;
    int port = 0;
    if (via != Via::Pair) {
      port = support::freeLoopbackPort();
      std::string com1 =
          std::string("DOORPC_COM1=") + viaName(via) + ":127.0.0.1:" + std::to_string(port);
      if (via == Via::Ws) {
        // The call's key, as a board hands it over: in a file only the door's user reads.
        wsKey_ = ws_client::randomKey();
        com1 += ",key=" + ws_client::writeKeyFile((folder.drive() / "call.key").string(), wsKey_);
      }
      env.push_back(com1);
    }
    int pair[2] = {-1, -1};
    if (line != Line::Local && via == Via::Pair && socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      throw std::runtime_error("socketpair");
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    for (int fd : {in[1], out[0], pair[0]}) {
      if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    support::ChildStart start;
    start.argv = wrapper;
    const std::vector<std::string> door =
        command.empty() ? std::vector<std::string>{quilryProgram(), "1", "C:\\LORD"} : command;
    start.argv.insert(start.argv.end(), door.begin(), door.end());
    start.envp = doorEnvironment(line, folder, env);
    start.cwd = folder.lord();
    start.fds = {{0, in[0]}, {1, out[1]}};  // standard error to /dev/null
    if (pair[1] >= 0) start.fds.emplace_back(3, pair[1]);
    pid_ = support::startChild(start);
    close(in[0]);
    close(out[1]);
    keysIn_ = in[1];
    console_ = out[0];
    fcntl(console_, F_SETFL, O_NONBLOCK);
    if (pair[1] >= 0) {
      close(pair[1]);
      sock_ = pair[0];
      fcntl(sock_, F_SETFL, O_NONBLOCK);
    }
    if (via != Via::Pair) tcp_ = std::make_unique<TcpCaller>(port, via == Via::Ws, wsKey_);
  }
  ~Door() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {sock_, console_, keysIn_}) {
      if (fd >= 0) close(fd);
    }
  }

  // The caller's side, or the console for a local call.
  int output() const { return line_ == Line::Local ? console_ : tcp_ ? tcp_->fd() : sock_; }
  bool connected() const { return output() >= 0; }
  const std::string& received() const { return received_; }

  bool waitFor(const std::string& text, std::size_t from = 0,
               std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (received_.size() >= from && received_.find(text, from) != std::string::npos) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      pump(static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
           1);
    }
  }
  // Reads what has come; also drains the console so the program never blocks on it.
  void pump(int timeoutMs) {
    pollfd fds[2] = {{output(), POLLIN, 0}, {console_, POLLIN, 0}};
    const int n = poll(fds, line_ == Line::Local ? 1 : 2, timeoutMs);
    if (n <= 0) return;
    char buf[8192];
    if (fds[0].revents != 0 && tcp_) {
      if (!tcp_->take(received_)) throw std::runtime_error("the program hung up");
    } else if (fds[0].revents != 0) {
      const ssize_t r = read(fds[0].fd, buf, sizeof buf);
      if (r > 0) received_.append(buf, static_cast<std::size_t>(r));
      if (r == 0) throw std::runtime_error("the program hung up");
    }
    if (line_ != Line::Local && fds[1].revents != 0) {
      // One read only: the program streams its console while it sends, and draining it to
      // the end here would hold up noticing the caller's bytes.
      if (read(console_, buf, sizeof buf) < 0) {
      }
    }
  }
  // The caller types (for a local call, the console keyboard on standard input).
  void send(const std::string& bytes) {
    if (tcp_) {
      tcp_->send(bytes);
      return;
    }
    const int fd = line_ == Line::Local ? keysIn_ : sock_;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("send");
    }
  }
  pid_t pid() const { return pid_; }
  // Waits for the end; CPU time from the kernel's accounting of the child, in seconds.
  double waitCpuSecs(std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage ru{};
    while (wait4(pid_, &status, WNOHANG, &ru) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) throw std::runtime_error("no end");
      try {
        pump(5);
      } catch (const std::runtime_error&) {
        // the line closing at the end is expected
      }
    }
    pid_ = -1;
    return cpuSecs(ru);
  }

 private:
  Line line_;
  pid_t pid_ = -1;
  int sock_ = -1, console_ = -1, keysIn_ = -1;
  std::unique_ptr<TcpCaller> tcp_;
  std::string wsKey_;  // the ws: line's key
  std::string received_;
};

using support::KeysFifo;

// From "Shall you enter?" the sysop opens the chat (F2 on `keys`) and the door settles
// there; false with the benchmark's error set when it does not get that far.
inline bool enterChat(benchmark::State& state, Door& door, KeysFifo& keys) {
  if (!door.waitFor(support::visit::kEnter)) {
    state.SkipWithError("no prompt");
    return false;
  }
  const std::size_t before = door.received().size();
  keys.send("\x1bOQ");  // F2
  if (!door.waitFor("\xAF", before)) {
    state.SkipWithError("no chat");
    return false;
  }
  std::this_thread::sleep_for(100ms);
  door.pump(0);
  return true;
}

// The caller adopts a child and answers the pause; false when a prompt did not come.
inline bool adoptAndLeave(Door& door, std::chrono::milliseconds limit = 10s) {
  namespace visit = support::visit;
  const visit::Walked walked = visit::walkToMore(
      visit::adoptAChild(), [&](const std::string& text) { return door.waitFor(text, 0, limit); },
      [&](const std::string& keys) { door.send(keys); });
  if (!walked) return false;
  door.send(" ");
  return true;
}

}  // namespace quilrybench
