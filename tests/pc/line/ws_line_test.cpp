// The ws: line against a browser's side played by hand: the upgrade among other
// connections, refusals, the frames that end a call, and frames in pieces both ways.
#if QUILRY_WS
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "pc/dev.hpp"
#include "pc/dev/serial_wiring.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/line/line.hpp"
#include "pc/line/web/line_ws.hpp"
#include "pc/line/web/server.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/process.hpp"
#include "support/scratch_folder.hpp"
#include "support/serial_helpers.hpp"
#include "support/sockets.hpp"
#include "support/ws_client.hpp"

namespace {

using namespace serial_helpers;
using namespace std::chrono_literals;

class WsLine : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    port_ = support::freeLoopbackPort();
    key_ = ws_client::randomKey();
    keyFile_ = ws_client::writeKeyFile((scratch_ / "call.key").string(), key_);
  }
  void TearDown() override {
    support::closeFd(caller_);
    pc::run::reset();
  }

  // Wires COM1 to ws: while `browsers` plays the far side in a thread; it must leave the
  // caller's connection (upgraded) in caller_.
  // `options` come after the line's own key.
  void open(const std::function<void()>& browsers, const std::string& options = "",
            const std::string& address = "") {
    std::thread far(browsers);
    std::string error;
    const bool ok = pc::test::wireSetting(
        1,
        "ws:" + (address.empty() ? "127.0.0.1:" + std::to_string(port_) : address) +
            ",key=" + keyFile_ + options,
        pc::config::UartKind::U16550A, error);
    // The program opens the port: the wait for the browser that becomes the caller.
    if (ok) pc::dev::serial::wired(0)->open();
    far.join();
    ASSERT_TRUE(ok) << error;
    ASSERT_GE(caller_, 0);
  }
  // The browser that becomes the caller.
  void upgrade() { upgradeOn(support::connectWhenListening(port_)); }
  void upgradeOn(int fd, const std::string& request = "") {
    caller_ = fd;
    ws_client::sendAll(caller_,
                       request.empty() ? ws_client::upgradeRequest(port_, "", key_) : request);
    std::string got;
    waitFor(caller_, "\r\n\r\n", got);
    EXPECT_EQ(got.rfind("HTTP/1.1 101 ", 0), 0u) << got;
    EXPECT_NE(got.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"), std::string::npos)
        << got;
    afterHandshake_ = got.substr(got.find("\r\n\r\n") + 4);
  }
  // What the PC sent, as the payloads of the server's frames, until `want` bytes came.
  // It looks before it idles: the test's clock stands, so once the line has sent all it
  // had, idle sleeps until the line's next deadline (an idle connection's time limit, or
  // the ping) with nothing to wake it.
  std::string received(std::size_t want, std::uint8_t* lastOpcode = nullptr) {
    std::string payload, bytes = afterHandshake_;
    afterHandshake_.clear();
    const auto came = [&] {
      pc::test::flushLines();  // what idle does before it blocks
      bytes += readFor(caller_, 1, 20);
      ws_client::Frame f;
      while (ws_client::nextFrame(bytes, f)) {
        if (lastOpcode) *lastOpcode = f.opcode;
        if (f.opcode == 2) payload += f.payload;
      }
      return payload.size() >= want || (lastOpcode && *lastOpcode == 8);
    };
    if (!came()) pumpUntil(came);
    return payload;
  }

  // The test's clock stands, so idle sleeps until something arrives: a ping from the
  // browser wakes it once a thread's work is done.
  void wake() { ws_client::sendAll(caller_, ws_client::frame(9, "")); }

  // The line's note for the run's log.
  static std::string note() { return pc::dev::serial::wired(0)->line().note(); }

  support::ScratchFolder scratch_{"quilry-ws"};
  std::string key_, keyFile_;
  int port_ = 0;
  int caller_ = -1;
  std::string afterHandshake_;
};

TEST_F(WsLine, ConnectionsThatSendNothingOrHalfARequestDoNotStopTheUpgrade) {
  int idle = -1, half = -1;
  open([&] {
    idle = support::connectWhenListening(port_);
    half = support::connectWhenListening(port_);
    ws_client::sendAll(half, "GET / HT");
    upgrade();
  });
  EXPECT_TRUE(carrier());
  // Both ways: a text frame and a binary one in, Backspace as DEL from a browser arrives
  // as BS; binary frames out.
  // (A key at a time: the test's clock stands, and a burst moves at the line's rate.)
  std::string keys;
  for (const auto& [opcode, key] : {std::pair{1, "h"}, {2, "\x7f"}, {1, "\x7f"}}) {
    ws_client::sendAll(caller_, ws_client::frame(static_cast<std::uint8_t>(opcode), key));
    keys += uartReadFor(1);
  }
  EXPECT_EQ(keys, "h\x08\x08");
  uartWrite("yo\xDB");
  EXPECT_EQ(received(3), "yo\xDB");
  support::closeFd(idle);
  support::closeFd(half);
}

TEST_F(WsLine, AWrongOriginIsRefusedAndTheLineWaitsOn) {
  open([&] {
    int first = support::connectWhenListening(port_);  // the line may not be there yet
    support::closeFd(first);
    EXPECT_EQ(
        ws_client::answerTo(port_, ws_client::upgradeRequest(port_, "http://elsewhere.example")),
        "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(ws_client::answerTo(port_, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
    EXPECT_EQ(ws_client::answerTo(port_, "GET /nothing HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 404 Not Found");
    EXPECT_EQ(ws_client::answerTo(port_, std::string(9000, 'G')),
              "HTTP/1.1 431 Request Header Fields Too Large");
    upgrade();
  });
  EXPECT_TRUE(carrier());
}

TEST_F(WsLine, ASecondUpgradeIsRefusedWhileThePageIsStillServed) {
  open([&] { upgrade(); });
  std::string busy, page;
  std::thread other([&] {
    busy = ws_client::answerTo(port_, ws_client::upgradeRequest(port_, "", key_));
    page = ws_client::answerTo(port_, "GET /cp437.json HTTP/1.1\r\n\r\n");
    wake();
  });
  pumpUntil([&] { return !page.empty(); });
  other.join();
  EXPECT_EQ(busy, "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(page, "HTTP/1.1 200 OK");
  EXPECT_TRUE(carrier()) << "the caller stays";
}

// A program that polls the UART and never idles still has the other browsers served
// during a call, by the line's reads.
TEST_F(WsLine, APageIsServedWhileTheProgramPollsWithoutIdling) {
  open([&] { upgrade(); });
  std::string page;
  std::atomic<bool> done = false;
  std::thread other([&] {
    page = ws_client::answerTo(port_, "GET /cp437.json HTTP/1.1\r\n\r\n");
    done = true;
  });
  while (!done) uartRead();  // the answer's own limit (3 s) ends the wait either way
  other.join();
  EXPECT_EQ(page, "HTTP/1.1 200 OK");
}

// In the line's clock run as virtual time (idle moves it on to the next deadline rather
// than sleeping): a connection that sends nothing is let go at its time limit during the
// call, a quiet call is pinged every 30 s and stays while the browser answers, and one
// that leaves a ping unanswered until the next is due ends as a hang-up.
TEST_F(WsLine, AQuietCallIsPingedAndAConnectionOverItsTimeIsLetGo) {
  constexpr std::int64_t Ping = 30'000'000'000;
  int idle = -1;
  const std::int64_t start = pc::hw::monotonicNs();  // before the call and the connection
  open([&] {
    idle = support::connectWhenListening(port_);
    upgrade();
  });
  pc::hw::core::useVirtualTime(pc::hw::monotonicNs(), 1.0);
  std::string bytes = afterHandshake_;
  std::int64_t pingAt = 0;
  // Idles until the browser has a ping (answered or not), or the line closed.
  const auto nextPing = [&](bool answer) {
    pingAt = 0;
    return pumpUntil(
        [&] {
          bytes += readFor(caller_, 1, 0);
          ws_client::Frame f;
          while (ws_client::nextFrame(bytes, f)) {
            if (f.opcode == 9 && pingAt == 0) pingAt = pc::hw::monotonicNs() - start;
            if (f.opcode == 9 && answer)
              ws_client::sendAll(caller_, ws_client::frame(10, f.payload));
          }
          return pingAt != 0 || !carrier();
        },
        10000);
  };

  std::int64_t letGoAt = 0;
  EXPECT_TRUE(pumpUntil(
      [&] {
        pollfd p{idle, POLLIN, 0};  // nothing is sent to it: readable is its end
        if (poll(&p, 1, 0) == 1) letGoAt = pc::hw::monotonicNs() - start;
        return letGoAt != 0;
      },
      10000))
      << "the idle connection is still open";
  EXPECT_LE(letGoAt, pc::line::web::Server::REQUEST_TIME_NS + 100'000'000);

  ASSERT_TRUE(nextPing(true));
  EXPECT_TRUE(carrier());
  EXPECT_GE(pingAt, Ping);
  EXPECT_LE(pingAt, Ping + 100'000'000);
  ASSERT_TRUE(nextPing(false));
  EXPECT_TRUE(carrier()) << "the first ping was answered";
  EXPECT_GE(pingAt, 2 * Ping);
  EXPECT_TRUE(pumpUntil([] { return !carrier(); }, 10000));
  EXPECT_GE(pc::hw::monotonicNs() - start, 3 * Ping);
  support::closeFd(idle);
}

struct Ending {
  const char* name;
  std::string frame;
  std::uint8_t closeOpcode;  // what the line answers with before it closes
};

TEST_F(WsLine, FramesThatEndTheCallAsAHangUp) {
  const Ending endings[] = {
      {.name = "unmasked", .frame = ws_client::frame(2, "x", false), .closeOpcode = 8},
      // A header announcing 2 MiB: refused as its payload begins.
      {.name = "over 1 MiB",
       .frame =
           std::string("\x82\xFF\0\0\0\0\0\x20\0\0\x12\x34\x56\x78", 14) + std::string(1000, 'x'),
       .closeOpcode = 8},
      {.name = "close", .frame = ws_client::frame(8, std::string("\x03\xE8", 2)), .closeOpcode = 8},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    pc::run::reset();
    support::closeFd(caller_);
    port_ = support::freeLoopbackPort();
    open([&] { upgrade(); });
    ASSERT_TRUE(carrier());
    ws_client::sendAll(caller_, e.frame);
    EXPECT_TRUE(pumpUntil([] { return !carrier(); })) << "carrier stays up";
    std::uint8_t last = 0;
    received(1, &last);
    EXPECT_EQ(last, e.closeOpcode);
  }
}

TEST_F(WsLine, FramesInPiecesBothWays) {
  open([&] { upgrade(); });
  // In: a fragmented message, sent a byte at a time by a slow socket.
  const std::string in = ws_client::frame(2, "sl", true, false) + ws_client::frame(0, "ow");
  std::thread slow([&] {
    for (char c : in) {
      ws_client::sendAll(caller_, std::string(1, c));
      std::this_thread::sleep_for(3ms);
    }
  });
  EXPECT_EQ(uartReadFor(4), "slow");
  slow.join();
  // Out: more than the socket takes at once; the frame partly sent is finished as the
  // far side reads.
  int small = 4096;
  setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string burst;
  for (int i = 0; i < 40000; ++i) burst += static_cast<char>('a' + i % 26);
  std::string payload, bytes = afterHandshake_;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (payload.size() < burst.size() && std::chrono::steady_clock::now() < end) {
      bytes += readFor(caller_, 1, 50);
      ws_client::Frame f;
      while (ws_client::nextFrame(bytes, f)) payload += f.payload;
      std::this_thread::sleep_for(2ms);
    }
    done = true;
    wake();
  });
  uartWrite(burst);
  pumpUntil([&] { return done.load(); }, 12000);
  reader.join();
  EXPECT_EQ(payload, burst);
}

int connectUnix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  close(fd);
  return -1;
}

// The whole answer (header and body) to a request on a new connection to the port.
std::string wholeAnswer(int port, const std::string& request) {
  const int fd = support::connectLoopback(port);
  ws_client::sendAll(fd, request);
  std::string got = readFor(fd, 1 << 16, 3000);
  close(fd);
  return got;
}

// A page elsewhere whose name now leads here (DNS rebinding), a missing and a wrong key
// are each refused, counted for the log and leave the line waiting for the invited
// browser; the key is compared whole, so one differing character is enough.
TEST_F(WsLine, OnlyTheInvitedBrowserOnTheLinesOwnAddressGetsIn) {
  std::string wrong = key_;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  const std::string rebound = "rebound.example:" + std::to_string(port_);
  struct Case {
    const char* name;
    std::string request, status, says;
  };
  const Case cases[] = {
      {"no key", ws_client::upgradeRequest(port_), "HTTP/1.1 403 Forbidden", "the key was refused"},
      {"wrong key", ws_client::upgradeRequest(port_, "", wrong), "HTTP/1.1 403 Forbidden",
       "the key was refused"},
      {"key and a shorter one", ws_client::upgradeRequest(port_, "", key_.substr(0, 31)),
       "HTTP/1.1 403 Forbidden", "the key was refused"},
      {"foreign Host", ws_client::upgradeRequest(port_, "", key_, rebound),
       "HTTP/1.1 403 Forbidden", "its own address only"},
  };
  open([&] {
    int first = support::connectWhenListening(port_);  // the line may not be there yet
    support::closeFd(first);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string got = wholeAnswer(port_, c.request);
      EXPECT_EQ(got.substr(0, got.find("\r\n")), c.status);
      EXPECT_NE(got.find(c.says), std::string::npos) << got;
    }
    upgrade();
  });
  EXPECT_TRUE(carrier());
  EXPECT_EQ(note(), "4 upgrades refused");
}

TEST_F(WsLine, ANameTheBoardListsMayBeTheHost) {
  const std::string port = std::to_string(port_);
  open(
      [&] {
        // (On a connection made once the line listens: it may not be there yet.)
        EXPECT_EQ(
            ws_client::answerOn(support::connectWhenListening(port_),
                                ws_client::upgradeRequest(port_, "", key_, "door.example:" + port)),
            "HTTP/1.1 403 Forbidden")
            << "a listed name with another port";
        upgradeOn(support::connectWhenListening(port_),
                  ws_client::upgradeRequest(port_, "", key_, "bbs.example:" + port));
      },
      ",host=door.example:8443|bbs.example");
  EXPECT_TRUE(carrier());
}

// Before the program opens the port (and on a local call, which never does) the page is
// served and an upgrade hears that no caller is expected.
TEST_F(WsLine, ALineTheProgramHasNotOpenedSaysNoCallerIsExpected) {
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "ws:127.0.0.1:" + std::to_string(port_) + ",key=" + keyFile_,
                                    pc::config::UartKind::U16550A, error))
      << error;
  std::string page, upgrading;
  std::thread browser([&] {
    page = ws_client::answerTo(port_, "GET / HTTP/1.1\r\n\r\n");
    upgrading = wholeAnswer(port_, ws_client::upgradeRequest(port_, "", key_));
  });
  pumpUntil([&] { return !upgrading.empty(); });
  browser.join();
  EXPECT_EQ(page, "HTTP/1.1 200 OK");
  EXPECT_EQ(upgrading.substr(0, upgrading.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_NE(upgrading.find("no caller is expected on this line"), std::string::npos) << upgrading;
}

// Behind the proxy: a socket file left by a run that died is replaced, made for the
// owner and the group alone, and removed at the end; while the line listens, another
// run cannot take it. The Host is the board's listed name; the log's caller is the
// browser the proxy names.
TEST_F(WsLine, AUnixSocketForTheProxyInFront) {
  const std::string path = (scratch_ / "node1.sock").string();
  {
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(stale);  // its file stays, and nobody listens
  }
  const std::string forwarded = "X-Forwarded-For: 198.51.100.2, 203.0.113.7\r\n";
  open(
      [&] {
        int fd = -1;
        for (int i = 0; i < 500 && fd < 0; ++i) {
          fd = connectUnix(path);
          if (fd < 0) std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(fd, 0);
        EXPECT_EQ(
            ws_client::answerOn(fd, ws_client::upgradeRequest(0, "", key_, "rebound.example")),
            "HTTP/1.1 403 Forbidden");
        upgradeOn(connectUnix(path),
                  ws_client::upgradeRequest(0, "", key_, "bbs.example:8443", forwarded));
      },
      ",host=bbs.example", "unix:" + path);
  EXPECT_TRUE(carrier());
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(pc::dev::serial::wired(0)->line().farAddress(), "203.0.113.7");
  EXPECT_EQ(note(), "1 upgrade refused");

  std::string error;
  EXPECT_FALSE(pc::test::wireSetting(2, "ws:unix:" + path + ",key=" + keyFile_,
                                     pc::config::UartKind::U16550A, error));
  EXPECT_NE(error.find("another program listens there"), std::string::npos) << error;
  EXPECT_TRUE(carrier()) << "the live line stays";

  pc::run::reset();
  EXPECT_NE(lstat(path.c_str(), &st), 0) << "the socket file is left behind";
}

// On TCP the browser's address is the peer's own, unless the peer is a proxy the board
// lists.
TEST_F(WsLine, XForwardedForCountsOnlyFromAListedProxy) {
  const std::string forwarded = "X-Forwarded-For: 203.0.113.7\r\n";
  struct Case {
    const char* name;
    std::string options;
    bool believed;
  };
  for (const Case& c :
       {Case{"unlisted", "", false}, Case{"listed", ",proxy=192.0.2.1|127.0.0.1", true}}) {
    SCOPED_TRACE(c.name);
    pc::run::reset();
    support::closeFd(caller_);
    port_ = support::freeLoopbackPort();
    open(
        [&] {
          upgradeOn(support::connectWhenListening(port_),
                    ws_client::upgradeRequest(port_, "", key_, "", forwarded));
        },
        c.options);
    const std::string caller = pc::dev::serial::wired(0)->line().farAddress();
    if (c.believed)
      EXPECT_EQ(caller, "203.0.113.7");
    else
      EXPECT_EQ(caller.rfind("127.0.0.1:", 0), 0u) << caller;
  }
}

// A key file others may read, or one too short to be a key, is refused at start.
TEST_F(WsLine, AKeyFileOthersMayReadIsRefused) {
  chmod(keyFile_.c_str(), 0640);
  std::string error;
  EXPECT_FALSE(pc::test::wireSetting(1,
                                     "ws:127.0.0.1:" + std::to_string(port_) + ",key=" + keyFile_,
                                     pc::config::UartKind::U16550A, error));
  EXPECT_NE(error.find("group or others may use it"), std::string::npos) << error;
  const std::string shortKey = ws_client::writeKeyFile((scratch_ / "short.key").string(), "abc");
  EXPECT_FALSE(pc::test::wireSetting(1,
                                     "ws:127.0.0.1:" + std::to_string(port_) + ",key=" + shortKey,
                                     pc::config::UartKind::U16550A, error));
  EXPECT_EQ(error.find("abc"), std::string::npos) << "a key is never shown: " << error;
}

// Without key=, the line makes a key and url= hands the caller's address to the board in
// a file only its owner may read.
TEST_F(WsLine, UrlFileHoldsTheAddressWithTheKeyItMade) {
  const std::string url = (scratch_ / "caller.url").string();
  std::string error;
  ASSERT_TRUE(pc::test::wireSetting(1, "ws:127.0.0.1:" + std::to_string(port_) + ",url=" + url,
                                    pc::config::UartKind::U16550A, error))
      << error;
  std::ifstream in(url);
  std::string line;
  std::getline(in, line);
  const std::string head = "http://127.0.0.1:" + std::to_string(port_) + "/#key=";
  ASSERT_EQ(line.rfind(head, 0), 0u) << line;
  EXPECT_EQ(line.size() - head.size(), 32u) << "128 bits as hex digits";
  struct stat st {};
  ASSERT_EQ(stat(url.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
}  // namespace
#endif
