#pragma once
// Starting a program as LORD or a sysop's shell would: its own environment (no DOORPC_*
// setting of ours leaks in), optionally started in a folder, the caller on one end of a
// socketpair handed over as descriptor 3, standard input fed, standard output and error
// captured. Every wait has a limit; a run that outlives it is killed, so a hang fails a
// test instead of blocking it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_folder.hpp"

namespace support {

using namespace std::chrono_literals;

std::string quilryProgram();
std::string quilinstProgram();

// This process's environment without any DOORPC_* setting of ours, with `env` on top.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& env);
// The argv/envp form of `strings`, which must outlive it.
std::vector<char*> pointers(std::vector<std::string>& strings);
void closeFd(int& fd);  // closes it if open and marks it closed

// What a child starts with: `argv[0]` is the program's path; each of `fds` is (descriptor
// in the child, descriptor here); descriptors 0, 1 and 2 not named are /dev/null.
struct ChildStart {
  std::vector<std::string> argv;
  std::vector<std::string> envp;
  std::filesystem::path cwd;  // empty: this process's
  std::vector<std::pair<int, int>> fds;
};
// Forks and executes it (exit code 126: no such folder, 127: no such program).
pid_t startChild(const ChildStart& start);

struct DoorOptions {
  std::string program = quilryProgram();
  std::vector<std::string> args;
  // A program the door is started through (strace, setpriv): its path, then its
  // arguments, before `program` and `args`; empty: `program` itself.
  std::vector<std::string> wrapper;
  std::map<std::string, std::string> env;
  std::filesystem::path cwd;
  bool caller = true;      // a socketpair end as descriptor 3
  int line = -1;           // else a descriptor of the test's own as 3 (the test keeps its copy)
  std::string stdinBytes;  // console keys when no DOORPC_KEYS is set
};

class DoorProcess {
 public:
  explicit DoorProcess(const DoorOptions& options);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Everything the caller has received so far / the console has streamed so far.
  const std::string& caller() const { return caller_; }
  const std::string& console() const { return console_; }
  const std::string& errors() const { return err_; }

  // Waits until the caller's bytes hold `text` after `from`; false on timeout or exit.
  bool waitCaller(const std::string& text, std::chrono::milliseconds limit = 10s,
                  std::size_t from = 0);
  bool waitConsole(const std::string& text, std::chrono::milliseconds limit = 10s,
                   std::size_t from = 0);
  // The caller types; false when the line is gone or the program has not taken the bytes
  // within the limit.
  bool send(const std::string& bytes, std::chrono::milliseconds limit = 10s);
  void hangUp();  // the caller's end of the line closes

  // Waits for the program to end; the exit code, -1 when killed by a signal or still
  // running at the limit (it is then killed).
  int wait(std::chrono::milliseconds limit = 20s);
  bool running();                         // not ended yet (looks without waiting)
  int callerFd() const { return sock_; }  // the caller's end of the line (non-blocking)
  bool timedOut() const { return timedOut_; }
  pid_t pid() const { return pid_; }

 private:
  void pump(int timeoutMs);
  bool waitFor(const std::string& buffer, const std::string& text, std::chrono::milliseconds limit,
               std::size_t from);

  pid_t pid_ = -1;
  int sock_ = -1, out_ = -1, err_fd_ = -1, in_ = -1;
  std::string caller_, console_, err_, pendingIn_;
  bool exited_ = false, timedOut_ = false;
  int status_ = 0;
};

// A run to its end: bytes on standard input, standard output and error captured.
struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal
  bool timedOut = false;
  std::string out;
  std::string err;
};
RunResult spawnProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input,
                       std::chrono::milliseconds limit = 20s);

// A FIFO in a scratch folder for DOORPC_KEYS. Opened for writing by `open` (which waits
// until the program opens it for reading, so call it once the program has started).
class KeysFifo {
 public:
  KeysFifo();
  ~KeysFifo();
  KeysFifo(const KeysFifo&) = delete;
  KeysFifo& operator=(const KeysFifo&) = delete;
  const std::string& path() const { return path_; }
  bool open(std::chrono::milliseconds limit = 10s);
  // Writes the keys, opening the FIFO first if need be, and waiting for room while the
  // program reads what the FIFO holds; throws when it cannot within the limit.
  void send(const std::string& keys, std::chrono::milliseconds limit = 10s);

 private:
  ScratchFolder dir_{"quilry-keys"};
  std::string path_;
  int fd_ = -1;
};

// Quotes a word for sh.
std::string shellQuote(const std::string& word);

}  // namespace support
