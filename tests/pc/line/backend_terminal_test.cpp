// Backends against real programs on this machine: the telnet client on a listen line
// with the telnet option, socat on a pty: line, and a tty: line on a socat pty pair.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pc/dev/uart_regs.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/scratch_folder.hpp"
#include "support/serial_helpers.hpp"
#include "support/sockets.hpp"

namespace {

using namespace serial_helpers;

// stat follows symbolic links, so a link whose target is gone counts as absent too.
bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Returns only once the child is dead and reaped, so its descriptors are closed when a test goes
// on to look for the hang-up. The guard matters because kill treats 0 and negative numbers as
// process groups: stop(0) would kill the test run itself.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override { pc::run::reset(); }
  void TearDown() override { pc::run::reset(); }
  // A name in the test's own scratch folder.
  std::string tempPath(const std::string& name) const { return (folder_ / name).string(); }

 private:
  // Fixture members are destroyed after TearDown, so the line is reset while the folder that holds
  // its link still exists.
  support::ScratchFolder folder_{"serial-terminal"};
};

TEST_F(Terminal, TelnetClientOnAListenLine) {
  if (access("/usr/bin/telnet", X_OK) != 0)
    GTEST_SKIP() << "telnet client not installed (scripts/setup.sh)";
  const std::string port = std::to_string(support::freeLoopbackPort());
  int master = -1;
  // The child gets a pty as its controlling terminal and standard streams. Reading master gives
  // the client's screen, writing to it is typing at the client.
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(200'000);  // the door listens first
    // -8 asks for an eight-bit path and -E turns the escape character off, so no typed byte is
    // taken as a command to the client.
    execl("/usr/bin/telnet", "telnet", "-8", "-E", "127.0.0.1", port.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and the buffered output the
    // child copied from the test process.
    _exit(127);
  }
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "listen:127.0.0.1:" + port + ",telnet",
                                    pc::config::UartKind::U16550A, error))
      << error;
  std::string screen;
  ASSERT_TRUE(waitFor(master, "Escape character", screen)) << screen;
  // Let the negotiation settle: the client goes to character mode and binary.
  std::string input;
  // The predicate never holds, so this runs to its limit and gathers every byte that leaks through
  // to the UART.
  pumpUntil(
      [&] {
        input += uartRead();
        return false;
      },
      500);
  EXPECT_EQ(input, "") << "negotiation never reaches the program";

  uartWrite("HELLO\xFF!");
  pc::hw::idle();
  ASSERT_TRUE(waitFor(master, "HELLO", screen)) << screen;
  ASSERT_TRUE(waitFor(master, "!", screen));
  // The two waits above make sure the text is there, so find cannot miss. Seven bytes are five
  // letters, one 0xFF and the "!"; a 0xFF left doubled would push the "!" out of the slice.
  const std::size_t at = screen.find("HELLO");
  EXPECT_EQ(screen.substr(at, 7), "HELLO\xFF!") << "0xFF reaches the caller as itself";

  ASSERT_EQ(write(master, "x\xFFy", 3), 3);
  input += uartReadFor(3);
  EXPECT_EQ(input, "x\xFFy") << "the caller's 0xFF arrives, and no IAC";

  stop(child);
  close(master);
  EXPECT_TRUE(pumpUntil([] { return !carrier(); })) << "hang-up seen";
}

TEST_F(Terminal, SocatOnAPtyLine) {
  if (access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat not installed (scripts/setup.sh)";
  const std::string link = tempPath("pty");
  int toSocat[2], fromSocat[2];
  ASSERT_EQ(pipe(toSocat), 0);
  ASSERT_EQ(pipe(fromSocat), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toSocat[0], 0);
    dup2(fromSocat[1], 1);
    // The child is forked before the line makes the link, hence the loop. exec lets socat take
    // over the shell's pid, so stop(child) later kills socat itself and not just a shell around
    // it. raw,echo=0 keeps the terminal from changing bytes or sending them back.
    const std::string single =
        "while [ ! -e " + link + " ]; do sleep 0.01; done; exec socat - " + link + ",raw,echo=0";
    execl("/bin/sh", "sh", "-c", single.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toSocat[0]);
  close(fromSocat[1]);
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "pty:" + link, pc::config::UartKind::U16550A, error))
      << error;
  // Nothing is pumped in between, so carrier has to be up by the time wireSetting returns.
  EXPECT_TRUE(carrier()) << "the terminal program has it open";
  uartWrite("ping\xFF");
  pc::hw::idle();
  EXPECT_EQ(readFor(fromSocat[0], 5), "ping\xFF");
  ASSERT_EQ(write(toSocat[1], "pong", 4), 4);
  EXPECT_EQ(uartReadFor(4), "pong");
  stop(child);
  EXPECT_TRUE(pumpUntil([] { return !carrier(); })) << "the terminal let go";
  close(toSocat[1]);
  close(fromSocat[0]);
  // Reset here rather than left to TearDown, so the link's removal can be checked within the test.
  pc::run::reset();
  EXPECT_FALSE(exists(link)) << "the link goes with the line";
}

TEST_F(Terminal, DroppingDtrHangsUpTheTerminalProgram) {
  if (access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat not installed (scripts/setup.sh)";
  const std::string link = tempPath("ptydtr");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // -u copies only from the link to standard output. With both directions, end of file on
    // /dev/null could end socat by itself, and the test would pass without any hang-up.
    const std::string cmd =
        "while [ ! -e " + link + " ]; do sleep 0.01; done; exec socat -u " + link + ",raw,echo=0 -";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "pty:" + link, pc::config::UartKind::U16550A, error))
      << error;
  // 0x0A is binary 1010: bit 0 (DTR) is clear while RTS and OUT2 stay set, so DTR alone asks for
  // the hang-up.
  pc::hw::outb(COM1 + pc::dev::uart::MCR, 0x0A);  // DTR down
  int status = 0;
  pid_t done = 0;
  // Up to 500 waits of 10 ms, about 5 s. waitpid gives 0 while the child still runs, and its pid
  // once it has ended and been reaped.
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = waitpid(child, &status, WNOHANG);
    if (done == 0) usleep(10'000);
  }
  EXPECT_EQ(done, child) << "the terminal program saw the hang-up and ended";
  // A reaped pid may be given to another process, so the kill is only for a child that is still
  // running.
  if (done != child) stop(child);
}

TEST_F(Terminal, TtyLineOnASocatPtyPair) {
  if (access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat not installed (scripts/setup.sh)";
  const std::string a = tempPath("ttyA"), b = tempPath("ttyB");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    execlp("socat", "socat", ("pty,raw,echo=0,link=" + a).c_str(),
           ("pty,raw,echo=0,link=" + b).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // socat makes both links some time after the fork; the line can open its end only once they
  // exist.
  for (int i = 0; i < 500 && !(exists(a) && exists(b)); ++i) usleep(10'000);
  ASSERT_TRUE(exists(a) && exists(b));
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "tty:" + a, pc::config::UartKind::U16550A, error)) << error;
  // O_NOCTTY keeps this pty from becoming the test's controlling terminal.
  const int far = open(b.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(far, 0);
  termios t{};
  tcgetattr(far, &t);
  // In canonical mode a read waits for a newline, which the text below never sends, and control
  // bytes such as 0x01 could be acted on.
  cfmakeraw(&t);
  tcsetattr(far, TCSANOW, &t);
  uartWrite("over a tty\xFF");
  pc::hw::idle();
  EXPECT_EQ(readFor(far, 11), "over a tty\xFF");
  ASSERT_EQ(write(far, "\x01\xFE", 2), 2);
  EXPECT_EQ(uartReadFor(2), "\x01\xFE");
  EXPECT_TRUE(carrier());
  // far stays open until after the check, so the carrier drop comes from socat's death and not
  // from closing that descriptor.
  stop(child);  // the far end of the pair is gone
  EXPECT_TRUE(pumpUntil([] { return !carrier(); }));
  close(far);
}

}  // namespace
