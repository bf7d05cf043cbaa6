// While a line waits for its far side (listen: for a caller, pty: for a terminal program)
// the sysop's terminal says where and how to stop waiting: in place of the console on a
// tty console, on standard error otherwise, and never where a caller is. The wait begins
// when the door opens the port, after its drop file: a call that never opens it never
// takes a caller.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "e2e/line_peer.hpp"
#include "support/lord_folder.hpp"
#include "support/strace.hpp"
#include "support/sysop_shell.hpp"
#include "support/tmux.hpp"

namespace e2e {
namespace {

const std::string StopHint = " (Ctrl-C to stop)";

int connectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool waitExists(const std::filesystem::path& p, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::is_symlink(p)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The pane's rows, every cell of them, one after the other: a line wrapped at the right
// edge reads whole in it.
std::string joined(Tmux& tmux) {
  std::string all;
  for (const Row& row : tmux.screen("door"))
    for (const Cell& c : row) all += c.ch;
  return all;
}

bool waitForWrapped(Tmux& tmux, const std::string& text, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (joined(tmux).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(30ms);
  }
  return false;
}

class WaitingLine : public testing::Test {
 protected:
  void SetUp() override {
    folder_.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
    folder_.write("INFO.1", DropFile{}.text());  // a caller on COM1 through the FOSSIL
  }

  // QUILRY with a tty console in a tmux pane, started from the sysop's shell.
  void startInTmux(const std::string& com1) {
    if (tmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed";
    tmux_ = std::make_unique<Tmux>();
    tmux_->newSession("door", shell_.line("cd " + shellQuote(folder_.lord().string()) +
                                          " && env DOORPC_CONSOLE=tty DOORPC_DRIVE_C=" +
                                          shellQuote(folder_.drive().string()) +
                                          " DOORPC_COM1=" + shellQuote(com1) + " " +
                                          shellQuote(quilryProgram()) + " 1 'C:\\LORD'"));
  }

  LordFolder folder_;
  sysopshell::Command shell_{folder_.drive()};
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(WaitingLine, ListenShowsTheAddressUntilTheCallerComes) {
  const int port = freeLoopbackPort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ASSERT_NO_FATAL_FAILURE(startInTmux("listen:" + address));
  const std::string waiting = "DOORPC_COM1: waiting for a caller on " + address + StopHint;
  ASSERT_TRUE(tmux_->waitFor("door", waiting));
  EXPECT_EQ(tmux_->lines("door").at(0), waiting) << "one line, at the top";

  const int caller = connectLoopback(port);
  ASSERT_GE(caller, 0);
  ASSERT_TRUE(tmux_->waitFor("door", kEnterRow));
  for (const std::string& row : tmux_->lines("door"))
    EXPECT_EQ(row.find("waiting"), std::string::npos) << row;
  close(caller);  // the caller hangs up: the door ends the call
  EXPECT_EQ(shell_.exitCode(), 0);
}

TEST_F(WaitingLine, PtyShowsTheSlavesPathAndCtrlCStopsTheWait) {
  const std::string link = (folder_.drive() / "caller-tty").string();
  ASSERT_NO_FATAL_FAILURE(startInTmux("pty:" + link));
  ASSERT_TRUE(waitForWrapped(
      *tmux_, "DOORPC_COM1: waiting for a terminal program to open " + link + StopHint));
  tmux_->keys("door", {"C-c"});
  EXPECT_EQ(shell_.exitCode(), 1);
  ASSERT_TRUE(tmux_->waitFor("door", sysopshell::Prompt));
  EXPECT_TRUE(
      waitForWrapped(*tmux_, "DOORPC_COM1: no terminal opened " + link + ": stopped waiting"))
      << joined(*tmux_);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// The drop file names COM2 while COM1 waits on listen: the call ends at the port's
// opening and the caller who dialled in is never accepted: the connection is reset
// unanswered, not taken and dropped.
TEST(WaitingLineOpen, AListenOnAPortTheDropFileDoesNotNameTakesNoCaller) {
  if (!support::haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
  LordFolder folder;
  folder.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
  DropFile drop;
  drop.port = "2";
  folder.write("INFO.1", drop.text());
  // The program is held once it has opened the drop file, long enough for the caller to
  // reach the listener's backlog; it writes the drop file back into the current folder,
  // the drive.
  const int port = freeLoopbackPort();
  DoorOptions options;
  options.caller = false;
  options.cwd = folder.drive();
  options.args = {"1", "C:\\LORD"};
  // openat2 where the program runs as root.
  options.wrapper = support::delayArgs(folder.drive() / "trace", "openat,openat2", 1'500'000,
                                       folder.lord() / "INFO.1");
  options.wrapper.insert(options.wrapper.begin(), support::stracePath());
  options.env = {{"DOORPC_DRIVE_C", folder.drive().string()},
                 {"DOORPC_CONSOLE", "stream"},
                 {"DOORPC_COM1", "listen:127.0.0.1:" + std::to_string(port)},
                 {"ASAN_OPTIONS", support::asanOptionsUnderTrace()}};
  DoorProcess door(options);
  int caller = -1;
  for (int i = 0; i < 500 && caller < 0; ++i) {
    caller = connectLoopback(port);
    if (caller < 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(caller, 0) << "bound from the start";
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("Async Structure was NOT initialized properly!"),
            std::string::npos);
  EXPECT_EQ(
      door.errors(),
      "COM2: the drop file names this port, but DOORPC_COM2 is not set (e.g. DOORPC_COM2=stdio)\n");
  char c;
  EXPECT_EQ(read(caller, &c, 1), -1);
  EXPECT_EQ(errno, ECONNRESET) << "never accepted";
  close(caller);
}

// Without a tty console the line goes to standard error, unless that is where a caller is.
struct Case {
  const char* name;
  bool callerOnStderr;  // COM1 on the standard handles, standard error the same socket
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WaitingLineOnStderr : public testing::TestWithParam<Case> {};

TEST_P(WaitingLineOnStderr, GoesWhereNoCallerIs) {
  const Case& c = GetParam();
  LordFolder folder;
  folder.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
  DropFile drop;
  drop.port = "2";  // the wait begins when the door opens COM2
  folder.write("INFO.1", drop.text());
  const std::string link = (folder.drive() / "caller-tty").string();
  DoorOptions options;
  options.caller = false;
  options.cwd = folder.lord();
  options.env = {{"DOORPC_DRIVE_C", folder.drive().string()}, {"DOORPC_COM2", "pty:" + link}};
  if (c.callerOnStderr) {
    options.env["DOORPC_COM1"] = "stdio";
    options.program = "/bin/sh";
    options.args = {"-c", "exec \"$0\" 1 'C:\\LORD' 2>&1", quilryProgram()};
  } else {
    options.env["DOORPC_CONSOLE"] = "stream";
    options.args = {"1", "C:\\LORD"};
  }
  DoorProcess door(options);
  ASSERT_TRUE(waitExists(link));
  std::this_thread::sleep_for(100ms);
  kill(door.pid(), SIGINT);
  EXPECT_EQ(door.wait(), 1);
  const std::string waiting =
      "DOORPC_COM2: waiting for a terminal program to open " + link + StopHint + "\n";
  // With the caller on the standard handles, standard output is the caller's too.
  EXPECT_EQ(door.console().find("waiting for"), std::string::npos) << door.console();
  if (!c.callerOnStderr) {
    EXPECT_EQ(door.errors().rfind(waiting, 0), 0u) << door.errors();
  }
}

INSTANTIATE_TEST_SUITE_P(Consoles, WaitingLineOnStderr,
                         testing::Values(Case{.name = "StreamConsole", .callerOnStderr = false},
                                         Case{.name = "CallerOnTheStandardHandles",
                                              .callerOnStderr = true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
