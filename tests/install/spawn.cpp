/*
 * Runs a program in a forked child joined to the parent by three pipes. One poll loop feeds its
 * input and drains both outputs together, so neither side stalls on a full pipe while the other
 * waits. The loop ends when both outputs are closed or the deadline passes; only after that is a
 * late child killed, and then it is reaped. A negative descriptor stands for an end already
 * closed.
 */
#include "install/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/child_process.hpp"

namespace insttest {
using childproc::childEnvironment;
using childproc::closeFd;
using childproc::pointers;

RunResult spawnProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input,
                       std::chrono::milliseconds limit) {
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings = childEnvironment(env);
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);

  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its own copy of in[1], or its standard input would never reach end of
    // file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execve(program.c_str(), argv.data(), envp.data());
    // _exit skips the parent's exit handlers and buffered streams copied by fork; the caller sees
    // a failed execve as exit code 127.
    _exit(127);
  }
  // With these write ends still open here, reading the outputs would never return 0.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int toChild = in[1], fromOut = out[0], fromErr = err[0];
  // A blocking write of more than the pipe has room for would stop the loop from draining the
  // outputs.
  fcntl(toChild, F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // a child that ends before reading all its input

  RunResult result;
  std::size_t written = 0;
  if (input.empty()) closeFd(toChild);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (fromOut >= 0 || fromErr >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    // poll skips negative descriptors and leaves their revents at 0; after EINTR the zeros set
    // here remain, so that round moves no bytes.
    pollfd fds[3] = {{fromOut, POLLIN, 0}, {fromErr, POLLIN, 0}, {toChild, POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? fromOut : fromErr;
      if (fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        closeFd(fd);
      }
    }
    if (toChild >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(toChild, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        closeFd(toChild);
      }
    }
  }
  closeFd(toChild);
  closeFd(fromOut);
  closeFd(fromErr);
  if (result.timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal, the timeout's SIGKILL included, leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace insttest
