// Stream backends against real peers: a socketpair, TCP on 127.0.0.1 both ways, and
// the settings that cannot be honoured.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "pc/dev/serial.hpp"
#include "pc/dev/uart_regs.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/line/line.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/serial_helpers.hpp"
#include "support/sockets.hpp"

namespace {

using namespace serial_helpers;

class Backend : public ::testing::Test {
 protected:
  void SetUp() override { pc::run::reset(); }
  void TearDown() override { pc::run::reset(); }
};

TEST_F(Backend, SocketpairBothWaysThenCarrierLoss) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::wireSocket(1, sv[0]);
  uartWrite("hello");
  pc::hw::idle();  // about to block: the batch goes out
  EXPECT_EQ(readFor(sv[1], 5), "hello");
  ASSERT_EQ(write(sv[1], "hi\xFF", 3), 3);
  EXPECT_EQ(uartReadFor(3), "hi\xFF");
  EXPECT_TRUE(carrier());
  pc::hw::outb(COM1 + pc::dev::uart::IER, 0x08);  // modem status interrupt
  close(sv[1]);
  EXPECT_TRUE(pumpUntil([] { return (pc::hw::inb(COM1 + pc::dev::uart::IIR) & 0x0F) == 0x00; }));
  EXPECT_EQ(pc::hw::inb(COM1 + pc::dev::uart::MSR) & 0x88, 0x08) << "DCD off, with its delta";
}

TEST_F(Backend, BurstIsBatchedIntoFewWrites) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::wireSocket(1, sv[0]);
  std::string got;
  std::thread reader([&] { got = readFor(sv[1], 20000); });
  std::string burst(20000, 'b');
  uartWrite(burst);
  pc::test::flushLines();
  reader.join();
  EXPECT_EQ(got, burst);
  const std::uint64_t calls = pc::test::writeCalls(1);
  ASSERT_GT(calls, 0u);
  EXPECT_GE(20000 / calls, 256u) << calls << " write calls";
  close(sv[1]);
}

// The echo of a key goes out as the program writes it, before any idle or delivery point:
// the line had been quiet. What follows goes out when the program idles.
TEST_F(Backend, AnEchoGoesOutAtOnceAndTheRestWhenTheProgramIdles) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::wireSocket(1, sv[0]);
  ASSERT_EQ(write(sv[1], "k", 1), 1);
  const std::string key = uartReadFor(1);
  ASSERT_EQ(key, "k");
  uartWrite(key);
  EXPECT_EQ(readFor(sv[1], 1, 1000), "k");
  EXPECT_EQ(pc::test::writeCalls(1), 1u);
  uartWrite("\r\nnext screen");
  pc::hw::idle();
  EXPECT_EQ(readFor(sv[1], 13, 1000), "\r\nnext screen");
  close(sv[1]);
}

// A key read from the line outside idle's own wait (here by an LSR read; in a door, by
// a pull at a delivery point just after it looked at its ring) is owed a look: the next
// idle must not sleep on a descriptor that no longer shows it. After that, idle blocks
// again until new input. The clock runs a thousand times slow, so one tick of waiting
// would be 55 seconds.
TEST_F(Backend, InputTakenOutsideIdleEndsTheNextWaitAtOnce) {
  // From the first moment of a count: no tick ends (and wakes idle) while the test waits.
  pc::hw::core::useRealClock(1000, 0.001);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::wireSocket(1, sv[0]);
  ASSERT_EQ(write(sv[1], "k", 1), 1);
  pollfd p{sv[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  ASSERT_TRUE(pc::hw::inb(COM1 + pc::dev::uart::LSR) & 0x01) << "the register read took the key in";

  auto t0 = std::chrono::steady_clock::now();
  pc::hw::idle();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(uartRead(), "k");

  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(write(sv[1], "m", 1), 1);
  });
  t0 = std::chrono::steady_clock::now();
  pc::hw::idle();
  const auto waited = std::chrono::steady_clock::now() - t0;
  typist.join();
  EXPECT_GE(waited, std::chrono::milliseconds(200)) << "nothing new: idle sleeps";
  EXPECT_LT(waited, std::chrono::seconds(5)) << "and the next key wakes it";
  EXPECT_EQ(uartRead(), "m");
  close(sv[1]);
  pc::test::useRealClock();
}

TEST_F(Backend, OutputOfAProgramThatNeverIdlesStillGoesOut) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::wireSocket(1, sv[0]);
  uartWrite("prompt>");
  std::string got;
  for (int i = 0; i < 500 && got.size() < 7; ++i) {
    pc::hw::inb(COM1 + pc::dev::uart::LSR);  // polling, with delivery points, never idle
    usleep(200);
    got += readFor(sv[1], 7, 0);
  }
  EXPECT_EQ(got, "prompt>");
  close(sv[1]);
}

TEST_F(Backend, ConnectToATcpPeerAndDtrHangsUp) {
  int port = 0;
  const int l = support::loopbackListener(port);
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "connect:127.0.0.1:" + std::to_string(port),
                                    pc::config::UartKind::U16550A, error))
      << error;
  const int peer = accept(l, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  uartWrite("over tcp");
  pc::hw::idle();
  EXPECT_EQ(readFor(peer, 8), "over tcp");
  ASSERT_EQ(write(peer, "back", 4), 4);
  EXPECT_EQ(uartReadFor(4), "back");
  pc::hw::outb(COM1 + pc::dev::uart::MCR, 0x0A);  // DTR down
  char c;
  EXPECT_EQ(read(peer, &c, 1), 0) << "the connection is closed";
  EXPECT_FALSE(carrier());
  close(peer);
  close(l);
}

// Bound at start, so a port in use is refused before anything; the caller is accepted
// when the program first touches the port, and then nobody else can connect.
TEST_F(Backend, ListenIsBoundAtStartAndTakesOneCallerWhenThePortIsOpened) {
  const int port = support::freeLoopbackPort();
  const std::string value = "listen:127.0.0.1:" + std::to_string(port);
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, value, pc::config::UartKind::U16550A, error)) << error;
  std::string busy;
  EXPECT_FALSE(pc::test::wireSetting(2, value, pc::config::UartKind::U16550A, busy));
  EXPECT_EQ(busy, "DOORPC_COM2: cannot listen on 127.0.0.1:" + std::to_string(port) +
                      ": Address already in use");
  const int caller = support::connectLoopback(port);  // waits in the backlog
  ASSERT_GE(caller, 0);
  ASSERT_EQ(write(caller, "ring", 4), 4);
  EXPECT_EQ(uartReadFor(4), "ring");
  EXPECT_LT(support::connectLoopback(port), 0) << "a second caller finds nobody listening";
  close(caller);
  EXPECT_TRUE(pumpUntil([] { return !carrier(); }));
}

TEST_F(Backend, SettingsThatCannotBeHonoured) {
  const std::string refused = std::to_string(support::freeLoopbackPort());
  const struct {
    std::string value;
    std::string message;
  } cases[] = {
      {.value = "connect:127.0.0.1:" + refused,
       .message = "DOORPC_COM2: cannot connect to 127.0.0.1:" + refused + ": Connection refused"},
      {.value = "bogus", .message = "DOORPC_COM2: unknown line \"bogus\""},
      {.value = "fd:abc", .message = "DOORPC_COM2: bad descriptor \"abc\""},
      {.value = "fd:987", .message = "DOORPC_COM2: descriptor 987 is not open"},
      {.value = "connect:nowhere", .message = "DOORPC_COM2: bad address \"nowhere\""},
      {.value = "stdio,baud=0", .message = "DOORPC_COM2: bad rate \"baud=0\""},
      {.value = "stdio,baud=230400", .message = "DOORPC_COM2: bad rate \"baud=230400\""},
      {.value = "stdio,fast", .message = "DOORPC_COM2: unknown option \"fast\""},
      {.value = "tty:/nonexistent/ttyS9",
       .message = "DOORPC_COM2: cannot open /nonexistent/ttyS9: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::test::wireSetting(2, c.value, pc::config::UartKind::U16550A, error))
        << c.value;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(pc::test::isWired(2));
  }
}

void programThatMustNotRun() { std::abort(); }

[[noreturn]] void runWithRefusedLine(const std::string& port) {
  setenv("DOORPC_COM2", ("connect:127.0.0.1:" + port).c_str(), 1);
  setenv("DOORPC_CONSOLE", "none", 1);
  char name[] = "quilry";
  char* argv[] = {name, nullptr};
  std::exit(pc::run::runProgram(1, argv, programThatMustNotRun));
}

TEST(BackendStart, UnconnectableLineStopsTheProgramWithExitCode1) {
  const std::string port = std::to_string(support::freeLoopbackPort());
  const std::string expected =
      "DOORPC_COM2: cannot connect to 127.0.0.1:" + port + ": Connection refused";
  EXPECT_EXIT(runWithRefusedLine(port), ::testing::ExitedWithCode(1), expected);
}

void fossilProgram() {
  pc::hw::Registers r;
  r.ax = 0x0400;
  pc::hw::intr(0x14, r);
  if (r.ax != 0x1954) std::exit(3);
  for (char c : std::string("bye\xFF")) {
    pc::hw::Registers t;
    t.ax = static_cast<std::uint16_t>(0x0100 | static_cast<std::uint8_t>(c));
    pc::hw::intr(0x14, t);
  }
}

[[noreturn]] void runFossilProgram(int fd) {
  setenv("DOORPC_COM1", ("fd:" + std::to_string(fd) + ",pace,baud=300").c_str(), 1);
  setenv("DOORPC_CONSOLE", "none", 1);
  char name[] = "quilry";
  char* argv[] = {name, nullptr};
  std::exit(pc::run::runProgram(1, argv, fossilProgram));
}

TEST(BackendStart, WhatTheProgramSentGoesOutAtExit) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // At 300 baud the bytes are still in the FOSSIL's buffer when the program ends.
  EXPECT_EXIT(runFossilProgram(sv[0]), ::testing::ExitedWithCode(0), "");
  close(sv[0]);
  EXPECT_EQ(readFor(sv[1], 5), "bye\xFF");
  close(sv[1]);
}

void echoProgram() {
  pc::hw::Registers r;
  r.ax = 0x0400;
  pc::hw::intr(0x14, r);
  pc::hw::Registers in;
  in.ax = 0x0200;
  pc::hw::intr(0x14, in);  // waits for the caller's key
  pc::hw::Registers out;
  out.ax = static_cast<std::uint16_t>(0x0100 | in.al());
  pc::hw::intr(0x14, out);
}

[[noreturn]] void runEchoOnStdio(int fd) {
  dup2(fd, 0);
  dup2(fd, 1);
  setenv("DOORPC_COM1", "stdio", 1);
  unsetenv("DOORPC_CONSOLE");  // a stdio line means no console
  char name[] = "quilry";
  char* argv[] = {name, nullptr};
  std::exit(pc::run::runProgram(1, argv, echoProgram));
}

TEST(BackendStart, StdioLineTheWayABbsRunsADoor) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(write(sv[1], "\xFF", 1), 1);
  EXPECT_EXIT(runEchoOnStdio(sv[0]), ::testing::ExitedWithCode(0), "");
  close(sv[0]);
  EXPECT_EQ(readFor(sv[1], 2), "\xFF") << "the echo, and nothing else on the line";
  close(sv[1]);
}

TEST_F(Backend, ShutdownSendsWhatIsQueuedThenCloses) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::WireOptions o;
  o.pace = true;
  o.baud = 300;
  pc::test::wireSocket(1, sv[0], o);
  uartWrite("ab");  // one in the shift register, one in THR
  pc::dev::detail::serialShutdown();
  EXPECT_EQ(readFor(sv[1], 3), "ab") << "and then the end of the stream";
  EXPECT_FALSE(pc::test::isWired(1));
  close(sv[1]);
}

TEST_F(Backend, SettingsChooseTheChipTheRateAndThePorts) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::config::Settings s;
  s.uart = pc::config::UartKind::U8250B;
  s.com[3] = "fd:" + std::to_string(sv[0]) + ",baud=2400";  // COM4
  pc::run::reset(s);
  constexpr std::uint16_t COM4 = 0x2E8;
  pc::hw::outb(COM4 + pc::dev::uart::SCR, 0xF0);
  EXPECT_EQ(pc::hw::inb(COM4 + pc::dev::uart::SCR), 0xFF) << "an 8250B: no scratch register";
  pc::hw::outb(COM4 + pc::dev::uart::LCR, 0x83);
  EXPECT_EQ(pc::hw::inb(COM4), 48) << "115200 / 2400";
  pc::hw::outb(COM4 + pc::dev::uart::LCR, 0x03);
  EXPECT_EQ(pc::hw::inb(COM4 + pc::dev::uart::MCR), 0x0B)
      << "DTR, RTS and OUT2 as the BBS left them";
  EXPECT_EQ(pc::hw::inb(0x3F8 + pc::dev::uart::LSR), 0xFF) << "COM1 not wired";
  pc::hw::Registers r;
  r.ax = 0x0400;
  r.dx = 3;
  pc::hw::intr(0x14, r);
  EXPECT_EQ(r.ax, 0x1954) << "the FOSSIL serves COM4 too";
  pc::run::reset();
  close(sv[1]);
}

TEST_F(Backend, SighupDropsEveryCarrier) {
  auto& a = pc::test::wireScriptedLine(1);
  auto& b = pc::test::wireScriptedLine(3);
  pc::dev::detail::dropAllCarriers();
  EXPECT_FALSE(a.carrier());
  EXPECT_FALSE(b.carrier());
  EXPECT_EQ(pc::hw::inb(COM1 + pc::dev::uart::MSR) & 0x88, 0x08) << "DCD off, delta seen";
  EXPECT_EQ(pc::hw::inb(0x3E8 + pc::dev::uart::MSR) & 0x88, 0x08);
}

}  // namespace
