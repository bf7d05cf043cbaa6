#pragma once
// QUILRY as LORD runs it, for the benchmarks: a scratch LORD folder, the caller on a
// socketpair handed over as descriptor 3 (or no caller for a local call), the console
// discarded, the sysop's keys on a FIFO. Every wait has a limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace quilrybench {

using namespace std::chrono_literals;

enum class Line { Uart, Fossil, Local };

inline const char* lineName(Line l) {
  return l == Line::Uart ? "uart" : l == Line::Fossil ? "fossil" : "local";
}

// Benchmark arguments (->Apply): a caller on the UART and on the FOSSIL, and a local call.
inline void remoteLines(benchmark::internal::Benchmark* b) {
  b->ArgName("line")->Arg(static_cast<int>(Line::Uart))->Arg(static_cast<int>(Line::Fossil));
}
inline void allLines(benchmark::internal::Benchmark* b) {
  remoteLines(b);
  b->Arg(static_cast<int>(Line::Local));
}

// PLAYER.DAT of three players, a drop file for node 1 naming the driver.
class LordScratch {
 public:
  explicit LordScratch(Line line) {
    std::string templ = (std::filesystem::temp_directory_path() / "quilry-bench-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    drive_ = templ;
    std::filesystem::create_directory(lord());
    std::string players(3 * 236, '\0');
    for (int r = 0; r < 3; ++r) {
      const std::uint32_t gold = 3000000;
      for (int i = 0; i < 4; ++i) players[r * 236 + 109 + i] = static_cast<char>(gold >> (8 * i));
      players[r * 236 + 210] = 5;
    }
    write("PLAYER.DAT", players);
    const char* port = line == Line::Local ? "0" : "1";
    const char* driver = line == Line::Uart ? "INTERNAL" : "FOSSIL";
    write("INFO.1", std::string("1\r\n3\r\nRIP NO\r\nFAIRY NO\r\n60\r\n1\r\nLady\r\nInk\r\n") +
                        port + "\r\n19200\r\n0\r\n" + driver + "\r\n0\r\nCLEAN MODE OFF\r\n");
  }
  ~LordScratch() {
    std::error_code ec;
    std::filesystem::remove_all(drive_, ec);
  }
  std::filesystem::path drive() const { return drive_; }
  std::filesystem::path lord() const { return drive_ / "LORD"; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(lord() / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path drive_;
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

// The program measured: BUILD_DIR/quilry, or QUILRY_BENCH_PROGRAM when set (another
// build of it, for a figure before and after a change).
inline std::string quilryProgram() {
  const char* p = std::getenv("QUILRY_BENCH_PROGRAM");
  return p != nullptr && *p != '\0' ? p : BUILD_DIR "/quilry";
}

// The environment LORD's BBS would give QUILRY here: the host's own minus any DOORPC_
// setting, drive C at the scratch folder, the console streamed, the caller on
// descriptor 3 (none for a local call), the FOSSIL resident unless the drop file names
// the INTERNAL driver. `extraEnv` entries are NAME=VALUE.
inline std::vector<std::string> doorEnvironment(Line line, const LordScratch& folder,
                                                const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("DOORPC_", 0) != 0) env.push_back(*e);
  }
  env.push_back("DOORPC_DRIVE_C=" + folder.drive().string());
  env.push_back("DOORPC_CONSOLE=stream");
  env.push_back(std::string("DOORPC_FOSSIL=") + (line == Line::Uart ? "off" : "on"));
  if (line != Line::Local) env.push_back("DOORPC_COM1=fd:3");
  for (const auto& e : extraEnv) env.push_back(e);
  return env;
}

class Door {
 public:
  // `extraEnv` entries are NAME=VALUE; `wrapper`, when given, is the program that runs
  // QUILRY (its path first, then its arguments).
  Door(Line line, const LordScratch& folder, const std::vector<std::string>& extraEnv = {},
       const std::vector<std::string>& wrapper = {})
      : line_(line) {
    signal(SIGPIPE, SIG_IGN);
    int pair[2] = {-1, -1};
    if (line != Line::Local && socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
      throw std::runtime_error("socketpair");
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> env = doorEnvironment(line, folder, extraEnv);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = wrapper;
    for (std::string a : {quilryProgram(), std::string("1"), std::string("C:\\LORD")}) {
      args.push_back(a);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string cwd = folder.lord().string();

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      for (int fd : {in[0], in[1], out[0], out[1], devnull}) close(fd);
      if (line != Line::Local) {
        const int l = fcntl(pair[1], F_DUPFD, 10);
        close(pair[0]);
        close(pair[1]);
        dup2(l, 3);
        close(l);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    keysIn_ = in[1];
    console_ = out[0];
    fcntl(console_, F_SETFL, O_NONBLOCK);
    if (line != Line::Local) {
      close(pair[1]);
      sock_ = pair[0];
      fcntl(sock_, F_SETFL, O_NONBLOCK);
    }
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
  int output() const { return line_ == Line::Local ? console_ : sock_; }
  const std::string& received() const { return received_; }

  bool waitFor(const std::string& text, std::size_t from = 0,
               std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (received_.size() >= from && received_.find(text, from) != std::string::npos) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      pump(static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1);
    }
  }
  // Reads what has come; also drains the console so the program never blocks on it.
  void pump(int timeoutMs) {
    pollfd fds[2] = {{output(), POLLIN, 0}, {console_, POLLIN, 0}};
    const int n = poll(fds, line_ == Line::Local ? 1 : 2, timeoutMs);
    if (n <= 0) return;
    char buf[8192];
    if (fds[0].revents != 0) {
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
  std::string received_;
};

class KeysFifo {
 public:
  KeysFifo() {
    std::string templ = "/tmp/quilry-bench-keys-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = templ;
    path_ = dir_ + "/keys";
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  }
  ~KeysFifo() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }
  void send(const std::string& keys) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (fd_ < 0 && std::chrono::steady_clock::now() < deadline) {
      fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd_ < 0) usleep(10000);
    }
    if (fd_ < 0 || write(fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("keys");
    }
  }

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

}  // namespace quilrybench
