// A caller with a UTF-8 terminal on a listen line with the utf8 option: the box of the
// banner in UTF-8, a clear where the program sends a form feed, and the caller's UTF-8
// typing arriving as CP437.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "e2e/e2e_fixture.hpp"
#include "e2e/line_peer.hpp"

namespace e2e {
namespace {

class TcpCaller {
 public:
  explicit TcpCaller(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TcpCaller() { close(fd_); }
  bool connected() const { return connected_; }
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (received_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      received_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

TEST(Utf8Caller, SeesUtf8AndTypesUtf8) {
  Call call;
  call.drop.record = std::to_string(kRich);
  const int port = freeLoopbackPort();
  KeysFifo keys;
  DoorProcess& door =
      call.start({{"DOORPC_COM1", "listen:127.0.0.1:" + std::to_string(port) + ",telnet,utf8"},
                  {"DOORPC_KEYS", keys.path()}});
  ASSERT_TRUE(waitListening(port));
  TcpCaller caller(port);
  ASSERT_TRUE(caller.connected());
  ASSERT_TRUE(keys.open());
  ASSERT_TRUE(caller.waitFor(kEnter)) << caller.received();
  EXPECT_NE(caller.received().find("\u250C\u2500\u2500"), std::string::npos) << "the banner's ┌──";
  EXPECT_NE(caller.received().find("\x1b[2J\x1b[H"), std::string::npos) << "a form feed clears";
  EXPECT_EQ(caller.received().find('\f'), std::string::npos);
  EXPECT_EQ(caller.received().find('\xDA'), std::string::npos) << "no CP437 byte goes out";

  keys.send("\x1bOQ");  // F2: the sysop's chat, where what the caller types is shown
  ASSERT_TRUE(caller.waitFor("A higher power appears before you!"));
  const std::size_t before = door.console().size();
  caller.send("\xC3");  // é in two pieces
  caller.send("\xA9!");
  // 0x82 is é in code page 437: the console streams it as é, the caller gets it back.
  EXPECT_TRUE(door.waitConsole("\u00E9!", 10s, before)) << door.console().substr(before);
  EXPECT_TRUE(caller.waitFor("\u00E9!"));
  keys.send("\x1b");  // Esc ends the chat
  caller.send("n");
  ASSERT_TRUE(caller.waitFor(kMore));
  caller.send(" ");
  EXPECT_EQ(door.wait(), 0);
}

}  // namespace
}  // namespace e2e
