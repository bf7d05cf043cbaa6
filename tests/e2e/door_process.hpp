#pragma once
// QUILRY run as LORD runs it: its own environment (no DOORPC_* setting of ours leaks in),
// started in the LORD folder, the caller on one end of a socketpair handed over as
// descriptor 3, the console streamed to a pipe. Every wait has a limit; a run that outlives
// it is killed, so a hang fails a test instead of blocking it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

std::string quilryProgram();

struct DoorOptions {
  std::string program = quilryProgram();
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::filesystem::path cwd;
  bool caller = true;      // a socketpair end as descriptor 3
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
  void send(const std::string& bytes);  // the caller types
  void hangUp();                        // the caller's end of the line closes

  // Waits for the program to end; the exit code, -1 when killed by a signal or still
  // running at the limit (it is then killed).
  int wait(std::chrono::milliseconds limit = 20s);
  bool running();  // not ended yet (looks without waiting)
  int callerFd() const { return sock_; }  // the caller's end of the line (non-blocking)
  bool timedOut() const { return timedOut_; }
  pid_t pid() const { return pid_; }

 private:
  void pump(int timeoutMs);
  bool waitFor(const std::string& buffer, const std::string& text,
               std::chrono::milliseconds limit, std::size_t from);

  pid_t pid_ = -1;
  int sock_ = -1, out_ = -1, err_fd_ = -1, in_ = -1;
  std::string caller_, console_, err_, pendingIn_;
  bool exited_ = false, timedOut_ = false;
  int status_ = 0;
};

// A FIFO in a scratch folder for DOORPC_KEYS. Opened for writing by `open` (which blocks
// until the program opens it for reading, so call it once the program has started).
class KeysFifo {
 public:
  KeysFifo();
  ~KeysFifo();
  const std::string& path() const { return path_; }
  bool open(std::chrono::milliseconds limit = 10s);
  void send(const std::string& keys);

 private:
  std::string dir_, path_;
  int fd_ = -1;
};

}  // namespace e2e
