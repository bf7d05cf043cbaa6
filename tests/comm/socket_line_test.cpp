// A caller on a real socket: text both ways through PortDriver, with the interrupt
// service (UART) or the resident FOSSIL doing the work, and the carrier lost on hang-up.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "comm_fixture.hpp"
#include "pc/hw/idle.hpp"
#include "pc/testing/serial.hpp"

namespace {

// Runs once for each driver: the parameter is true for the FOSSIL, false for the UART. One end of
// a socket pair is wired up as COM1; the test keeps the other end and plays the caller on it.
class SocketLine : public CommTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    pc::test::wireSocket(1, sv[0]);
    caller_ = sv[1];
    if (GetParam())
      InstallFossil();
    else
      InstallUart();
  }
  void TearDown() override {
    if (caller_ >= 0) ::close(caller_);
    CommTest::TearDown();
  }

  // What the caller has received within about two seconds, until `want` bytes came.
  std::string callerReads(std::size_t want) {
    std::string got;
    // 200 rounds of up to 10 ms each bound the wait. Lines are flushed first in each round, so
    // bytes still held on the PC side can reach the socket before the poll.
    for (int i = 0; i < 200 && got.size() < want; ++i) {
      pc::test::flushLines();
      pollfd pfd{caller_, POLLIN, 0};
      if (::poll(&pfd, 1, 10) > 0) {
        char buf[256];
        const ssize_t n = ::read(caller_, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      }
    }
    return got;
  }

  int caller_ = -1;
};

TEST_P(SocketLine, TextBothWaysAndTheCarrierDropsOnHangUp) {
  ComPortRef p = nullptr;
  comm.PortDriver.InitPortKeep(p, 0, 2048, 2078);
  ASSERT_EQ(commLink.ComStatus, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(CarrierDetect(p));

  const std::string hello = "Welcome to the Quillery\r\n";
  for (char c : hello) {
    // Bounded, so a transmitter that never gets ready cannot hang the test.
    for (int i = 0; i < 1000 && !comm.PortDriver.TransmitReady(p); ++i) pc::hw::idle();
    comm.PortDriver.PutChar(p, static_cast<std::uint8_t>(c));
    ASSERT_EQ(commLink.ComStatus, 0);
  }
  EXPECT_EQ(callerReads(hello.size()), hello);

  const std::string keys = "yN\r";
  ASSERT_EQ(::write(caller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  std::string got;
  // Each round either idles once, letting the machine take in socket bytes, or takes one
  // character.
  for (int i = 0; i < 400 && got.size() < keys.size(); ++i) {
    if (!comm.PortDriver.CharReady(p)) {
      pc::hw::idle();
      continue;
    }
    std::uint8_t ch = 0;
    comm.PortDriver.GetChar(p, ch);
    ASSERT_EQ(commLink.ComStatus, 0);
    got.push_back(static_cast<char>(ch));
  }
  EXPECT_EQ(got, keys);

  ::close(caller_);
  // Marks the end as closed, or TearDown would close the same descriptor number again.
  caller_ = -1;
  bool carrier = true;
  // The hang-up need not show at once, so the machine gets idle time before each look at the
  // carrier.
  for (int i = 0; i < 400 && carrier; ++i) {
    pc::hw::idle();
    carrier = CarrierDetect(p);
  }
  EXPECT_FALSE(carrier);
  comm.PortDriver.DonePort(p);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SocketLine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Fossil" : "Uart";
                         });

}  // namespace
