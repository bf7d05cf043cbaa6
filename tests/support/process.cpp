/*
 * Runs programs as child processes and exchanges bytes with them through pipes, a socketpair and a
 * FIFO. DoorProcess turns its options into a ChildStart, startChild forks and executes it, and
 * from then on pump moves the bytes: it fills the caller, console and error buffers and drains the
 * pending standard input. Nothing is read in the background, so output gathers only while a
 * waiting call, running or a held-up send is pumping. A descriptor of -1 marks a closed stream.
 * spawnProgram wraps one whole run without a caller.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace support {

std::string quilryProgram() { return QUILRY_PROGRAM; }
std::string quilinstProgram() { return QUILINST_PROGRAM; }

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("DOORPC_", 0) == 0) continue;
    // The name is the part before '=', so an `env` that holds HOME drops the inherited HOME=...
    // here and the entry added below takes its place.
    if (env.count(entry.substr(0, entry.find('='))) != 0) continue;
    result.push_back(entry);
  }
  for (const auto& [name, value] : env) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  // execve finds the end of argv and envp by this null pointer.
  p.push_back(nullptr);
  return p;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

pid_t startChild(const ChildStart& start) {
  std::vector<std::string> argStrings = start.argv;
  std::vector<std::string> envStrings = start.envp;
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);
  const std::string cwd = start.cwd.string();
  // Everything the child needs is made before the fork: it allocates nothing.
  std::vector<std::pair<int, int>> moved(start.fds.size());
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid != 0) {
    setpgid(pid, pid);  // as the child does: no race over which runs first
    return pid;
  }
  // A group of its own, so that ending it also ends what it started (strace's tracee,
  // the program under setpriv).
  setpgid(0, 0);
  // _exit rather than exit: the forked copy must not run the parent's exit handlers or flush its
  // buffered output a second time.
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  // Each descriptor first moves above every target, so that no dup2 overwrites a source
  // still to come.
  for (std::size_t i = 0; i < start.fds.size(); ++i) {
    // F_DUPFD gives the lowest free descriptor from 10 up. A source that happens to be descriptor
    // 1 is thus copied out of the way before something else is put on 1.
    moved[i] = {start.fds[i].first, fcntl(start.fds[i].second, F_DUPFD, 10)};
  }
  // A leftover copy of a pipe's write end would hold back end of file after the program closes its
  // own output.
  for (const auto& [target, source] : start.fds) close(source);
  for (int n = 0; n <= 2; ++n) {
    bool named = false;
    for (const auto& m : moved) named = named || m.first == n;
    if (named) continue;
    const int devnull = open("/dev/null", n == 0 ? O_RDONLY : O_WRONLY);
    // open takes the lowest free number, which may be n itself; only otherwise is the null device
    // moved onto n.
    if (devnull != n) {
      dup2(devnull, n);
      close(devnull);
    }
  }
  for (const auto& [target, source] : moved) {
    dup2(source, target);
    close(source);
  }
  execve(argv[0], argv.data(), envp.data());
  // Reached only when execve fails, since on success it does not return.
  _exit(127);
}

DoorProcess::DoorProcess(const DoorOptions& options) {
  // Writing to a program that has ended then fails with EPIPE, which pump and send handle, instead
  // of killing the test process. The setting is process-wide, and an ignored signal stays ignored
  // across execve.
  signal(SIGPIPE, SIG_IGN);
  ChildStart start;
  start.argv = options.wrapper;
  start.argv.push_back(options.program);
  start.argv.insert(start.argv.end(), options.args.begin(), options.args.end());
  start.envp = childEnvironment(options.env);
  start.cwd = options.cwd;

  int pair[2] = {-1, -1}, in[2], out[2], err[2];
  if (options.caller && socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    throw std::runtime_error("socketpair");
  }
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  // The ends this process keeps are not inherited.
  for (int fd : {in[1], out[0], err[0], pair[0]}) {
    // If the child also held in[1], closing in_ here would never show it end of file on standard
    // input; with pair[0] the same would go for hangUp.
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  start.fds = {{0, in[0]}, {1, out[1]}, {2, err[1]}};
  if (options.caller)
    start.fds.emplace_back(3, pair[1]);
  else if (options.line >= 0)
    start.fds.emplace_back(3, options.line);
  pid_ = startChild(start);
  // The child's ends must be closed here too, or the streams would never reach end of file when
  // the program ends.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.caller) {
    close(pair[1]);
    sock_ = pair[0];
    fcntl(sock_, F_SETFL, O_NONBLOCK);
  }
  in_ = in[1];
  out_ = out[0];
  err_fd_ = err[0];
  pendingIn_ = options.stdinBytes;
  // A full pipe must not block the test: pump writes what fits and keeps the rest in pendingIn_.
  fcntl(in_, F_SETFL, O_NONBLOCK);
  // With nothing to feed, the program sees end of file on standard input at once.
  if (pendingIn_.empty()) closeFd(in_);
}
DoorProcess::~DoorProcess() {
  if (!exited_ && pid_ > 0) {
    kill(-pid_, SIGKILL);  // the group: a wrapper's child (strace's tracee) goes too
    waitpid(pid_, &status_, 0);
  }
  closeFd(sock_);
  closeFd(out_);
  closeFd(err_fd_);
  closeFd(in_);
}

// One round of poll: takes at most 8192 bytes from each stream that is ready and writes as much
// pending input as fits. poll ignores entries whose descriptor is negative, so closed streams can
// stay in the array.
void DoorProcess::pump(int timeoutMs) {
  pollfd fds[4] = {{sock_, POLLIN, 0}, {out_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {in_, POLLOUT, 0}};
  if (poll(fds, 4, timeoutMs) <= 0) return;
  char buf[8192];
  int* fdsOf[3] = {&sock_, &out_, &err_fd_};
  std::string* into[3] = {&caller_, &console_, &err_};
  for (int i = 0; i < 3; ++i) {
    if (*fdsOf[i] < 0 || fds[i].revents == 0) continue;
    const ssize_t n = read(*fdsOf[i], buf, sizeof buf);
    if (n > 0) {
      into[i]->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of file or a lasting error closes the stream for good; EINTR and EAGAIN leave it open
      // for the next round.
      closeFd(*fdsOf[i]);
    }
  }
  if (in_ >= 0 && fds[3].revents != 0) {
    const ssize_t n = write(in_, pendingIn_.data(), pendingIn_.size());
    if (n > 0) pendingIn_.erase(0, static_cast<std::size_t>(n));
    if ((n < 0 && errno != EAGAIN && errno != EINTR) || pendingIn_.empty()) closeFd(in_);
  }
}

bool DoorProcess::waitFor(const std::string& buffer, const std::string& text,
                          std::chrono::milliseconds limit, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // `from` lets a test look past text it has already matched; the buffers only grow, so such a
    // position stays valid.
    if (buffer.size() >= from && buffer.find(text, from) != std::string::npos) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    if (sock_ < 0 && out_ < 0) return false;  // the program is gone and said everything
    // The cast rounds down, so one is added: with 0.4 ms left, poll waits 1 ms instead of spinning
    // on a time-out of 0.
    pump(static_cast<int>(
             std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
         1);
  }
}

bool DoorProcess::waitCaller(const std::string& text, std::chrono::milliseconds limit,
                             std::size_t from) {
  return waitFor(caller_, text, limit, from);
}

bool DoorProcess::waitConsole(const std::string& text, std::chrono::milliseconds limit,
                              std::size_t from) {
  return waitFor(console_, text, limit, from);
}

bool DoorProcess::send(const std::string& bytes, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t done = 0;
  while (sock_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(sock_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // The line is full. Pumping takes in the program's output meanwhile, so a program that is
      // itself stuck writing to the caller can go on and read. It may also close sock_, which ends
      // the loop.
      pump(10);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  return done == bytes.size();
}

void DoorProcess::hangUp() { closeFd(sock_); }

bool DoorProcess::running() {
  if (exited_) return false;
  pump(0);
  // An ended child can be collected only once, so exited_ records it here and keeps wait and the
  // destructor from waiting for it or signalling its group again.
  return waitpid(pid_, &status_, WNOHANG) != pid_ || (exited_ = true, false);
}

int DoorProcess::wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exited_) {
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut_ = true;
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      exited_ = true;
      return -1;
    }
    // Pumping between looks keeps the pipes from filling up, which would block the program in a
    // write so that it never ended.
    pump(20);
  }
  // What the program wrote before it ended is still in the pipes and the socket.
  for (int i = 0; i < 50 && (out_ >= 0 || err_fd_ >= 0); ++i) pump(20);
  if (sock_ >= 0) pump(0);
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

KeysFifo::KeysFifo() : path_((dir_ / "keys").string()) {
  if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
}

KeysFifo::~KeysFifo() { closeFd(fd_); }

bool KeysFifo::open(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (fd_ < 0 && std::chrono::steady_clock::now() < deadline) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until a reader is there
    if (fd_ < 0) std::this_thread::sleep_for(10ms);
  }
  return fd_ >= 0;
}

void KeysFifo::send(const std::string& keys, std::chrono::milliseconds limit) {
  if (!open()) throw std::runtime_error("keys fifo open");
  // The limit starts here: the wait for a reader inside open has its own default of 10 s and comes
  // on top.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = write(fd_, keys.data() + done, keys.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if ((n < 0 && errno != EAGAIN) || std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("keys fifo write");
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, 100);  // more than the FIFO holds: as the program reads them
  }
}

RunResult spawnProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input,
                       std::chrono::milliseconds limit) {
  DoorOptions options;
  options.program = program;
  options.args = args;
  options.env = env;
  options.caller = false;
  options.stdinBytes = input;
  DoorProcess run(options);
  RunResult result;
  result.exitCode = run.wait(limit);
  result.timedOut = run.timedOut();
  result.out = run.console();
  result.err = run.errors();
  return result;
}

std::string shellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      // Inside single quotes only the quote itself is special, so it closes the word, adds an
      // escaped quote and opens the word again: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace support
