// QUILRY on a line that waits for its caller, with the caller as a program: over ws:, a
// browser's side of the WebSocket played by hand (its key, masked frames, pings answered
// or not); over listen:, a TCP connection. What a board meets: a caller who never reads,
// long pastes at the line's rate, and a caller who comes late.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/lord_folder.hpp"
#include "support/paste.hpp"
#include "support/process.hpp"
#include "support/sockets.hpp"
#include "support/ws_client.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::DoorOptions, support::DoorProcess, support::KeysFifo;

// The door's resident memory now, in kB (VmRSS).
long residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A browser's end of the call: its frames in, binary payloads collected, pings answered
// when it answers.
class Browser {
 public:
  Browser(int port, const std::string& key) {
    fd_ = support::connectWhenListening(port, 10s);
    if (fd_ < 0) return;
    ws_client::sendAll(fd_, ws_client::upgradeRequest(port, "", key));
    std::string head;
    serial_helpers::waitFor(fd_, "\r\n\r\n", head, 10000);
    upgraded_ = head.rfind("HTTP/1.1 101 ", 0) == 0;
    raw_ = head.substr(head.find("\r\n\r\n") + 4);
  }
  ~Browser() { support::closeFd(fd_); }
  bool upgraded() const { return upgraded_; }
  int fd() const { return fd_; }
  bool closed() const { return closed_; }
  const std::string& received() const { return got_; }
  std::size_t pings() const { return pings_; }

  void send(const std::string& bytes) { ws_client::sendAll(fd_, ws_client::frame(2, bytes)); }
  // Reads what came within `ms`; false once the call is over (a close, or the socket).
  bool take(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return !closed_;
    char buf[65536];
    const ssize_t r = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) closed_ = true;
    if (r > 0) raw_.append(buf, static_cast<std::size_t>(r));
    ws_client::Frame f;
    while (ws_client::nextFrame(raw_, f)) {
      if (f.opcode == 2) got_ += f.payload;
      if (f.opcode == 8) closed_ = true;
      if (f.opcode == 9) {
        ++pings_;
        ws_client::sendAll(fd_, ws_client::frame(10, f.payload));
      }
    }
    return !closed_;
  }
  bool waitFor(const std::string& text, std::chrono::milliseconds limit, std::size_t from = 0) {
    const auto end = Clock::now() + limit;
    while (got_.find(text, from) == std::string::npos) {
      if (Clock::now() >= end || !take(50)) return got_.find(text, from) != std::string::npos;
    }
    return true;
  }

 private:
  int fd_ = -1;
  bool upgraded_ = false, closed_ = false;
  std::string raw_, got_;
  std::size_t pings_ = 0;
};

// The door on a ws: line of its own port and key, waiting for its caller.
class WsDoor : public ::testing::Test {
 protected:
  void start(const std::string& options = "", std::map<std::string, std::string> env = {}) {
    folder_.write("PLAYER.DAT", support::makePlayerFile({{3000000, 5}, {500000, 0}}));
    support::DropFile drop;
    drop.driver = "INTERNAL";
    folder_.write("INFO.1", drop.text());
    port_ = support::freeLoopbackPort();
    key_ = ws_client::randomKey();
    const std::string keyFile =
        ws_client::writeKeyFile((folder_.drive() / "call.key").string(), key_);
    DoorOptions o;
    o.caller = false;
    o.args = {"1", "C:\\LORD"};
    o.cwd = folder_.lord();
    env["DOORPC_DRIVE_C"] = folder_.drive().string();
    env["DOORPC_CONSOLE"] = "none";
    env["DOORPC_KEYS"] = keys_.path();
    env["DOORPC_LOG"] = (folder_.drive() / "quilry.log").string();
    env["DOORPC_COM1"] = "ws:127.0.0.1:" + std::to_string(port_) + ",key=" + keyFile + options;
    o.env = env;
    door_ = std::make_unique<DoorProcess>(o);
    ASSERT_TRUE(keys_.open());
  }
  std::string log() const {
    std::ifstream in(folder_.drive() / "quilry.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  support::LordFolder folder_;
  KeysFifo keys_;
  std::unique_ptr<DoorProcess> door_;
  int port_ = 0;
  std::string key_;
};

// A caller who pings and never reads: the answers queue to a cap, and the call ends as a
// hang-up; the door's memory stays small however many pings come.
TEST_F(WsDoor, AMillionUnreadPingsEndTheCallAsAHangUp) {
  ASSERT_NO_FATAL_FAILURE(start());
  Browser browser(port_, key_);
  ASSERT_TRUE(browser.upgraded());
  ASSERT_TRUE(browser.waitFor("Shall you enter?", 10s));
  int small = 4096;  // a browser that reads nothing holds little
  setsockopt(browser.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string ping = ws_client::frame(9, "");
  std::string burst;
  for (int i = 0; i < 10000; ++i) burst += ping;
  long most = 0;
  std::size_t sent = 0;
  for (int round = 0; round < 100; ++round) {
    std::size_t done = 0;
    while (done < burst.size()) {
      const ssize_t w = ::send(browser.fd(), burst.data() + done, burst.size() - done,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        done += static_cast<std::size_t>(w);
        continue;
      }
      if (w < 0 && errno != EAGAIN && errno != EINTR) break;  // the door hung up
      pollfd p{browser.fd(), POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0 && !door_->running()) break;
    }
    sent += done / ping.size();
    most = std::max(most, residentKb(door_->pid()));
    if (done < burst.size()) break;
  }
  EXPECT_EQ(door_->wait(20s), 0);
  EXPECT_LT(most, 64 * 1024) << "kB resident, after " << sent << " pings";
  EXPECT_NE(log().find("\tcarrier lost\t"), std::string::npos) << log();
}

// Refused upgrades each cost one line for the sysop, at most one a second, and the log
// line counts them all; the key itself is never in the log.
TEST_F(WsDoor, RefusedBrowsersAreToldToTheSysopBoundedAndCountedInTheLog) {
  ASSERT_NO_FATAL_FAILURE(start());
  for (int i = 0; i < 200 && door_->errors().find("waiting for") == std::string::npos; ++i)
    door_->waitConsole("\x01", 20ms);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(ws_client::answerTo(port_, ws_client::upgradeRequest(port_)),
              "HTTP/1.1 403 Forbidden");
  {
    Browser browser(port_, key_);
    ASSERT_TRUE(browser.upgraded());
    ASSERT_TRUE(browser.waitFor("Shall you enter?", 10s));
  }  // the browser goes
  EXPECT_EQ(door_->wait(), 0);
  const std::string said = door_->errors();
  std::size_t lines = 0;
  for (std::size_t at = said.find("refused a browser"); at != std::string::npos;
       at = said.find("refused a browser", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_NE(said.find("refused a browser at 127.0.0.1:"), std::string::npos) << said;
  EXPECT_NE(said.find(": no key"), std::string::npos) << said;
  EXPECT_NE(log().find("\tCOM1: 5 upgrades refused\n"), std::string::npos) << log();
  EXPECT_EQ(log().find(key_), std::string::npos) << log();
}

// The chat open, at the caller's prompt in it.
void enterChat(WsDoor& t, KeysFifo& keys, Browser& browser) {
  ASSERT_TRUE(browser.waitFor("Shall you enter?", 10s));
  keys.send("\x1b[12~");  // F2: the chat
  ASSERT_TRUE(browser.waitFor("\xAF", 10s));
  (void)t;
}

// Pastes in messages of 4 KiB, as the page sends them, reading the echo meanwhile and
// answering the pings; true once the echo holds `last` after `from`.
bool paste(Browser& browser, const std::string& text, const std::string& last, std::size_t from,
           std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  std::size_t sent = 0;
  while (browser.received().find(last, from) == std::string::npos) {
    if (Clock::now() >= end || browser.closed()) return false;
    if (sent < text.size()) {
      pollfd p{browser.fd(), POLLOUT, 0};
      if (poll(&p, 1, 0) == 1) {
        const std::string piece = text.substr(sent, 4096);
        browser.send(piece);
        sent += piece.size();
      }
    }
    browser.take(sent < text.size() ? 1 : 50);
  }
  return true;
}

// A long paste drains at the line's rate for minutes while the door pings on: the browser
// answers behind the paste's own frames, and the call stays.
TEST_F(WsDoor, AFiveMinutePasteAt38400KeepsTheCall) {
  ASSERT_NO_FATAL_FAILURE(start());
  Browser browser(port_, key_);
  ASSERT_TRUE(browser.upgraded());
  ASSERT_NO_FATAL_FAILURE(enterChat(*this, keys_, browser));
  const std::size_t bytes = 300 * 3840;  // 5 minutes of 38400 bit/s
  const std::string text = support::pasteText(bytes, "paste 1 ");
  const std::string last = text.substr(text.rfind('\r', text.size() - 2) + 1, 59);
  const std::size_t from = browser.received().size();
  const auto t0 = Clock::now();
  EXPECT_TRUE(paste(browser, text, last, from, 400s)) << "the call ended or stalled";
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_TRUE(support::echoedInOrder(browser.received().substr(from), text));
  EXPECT_GE(browser.pings(), 9u) << "pings over " << secs << " s";
  EXPECT_TRUE(door_->running());
  kill(door_->pid(), SIGTERM);
  EXPECT_EQ(door_->wait(), 0);
}

// Paste after paste at 115200: each comes back whole at the line's rate, none stops
// part-way with the rest held in the line.
TEST_F(WsDoor, TwentyPastesOf64KiBAt115200EachArriveWhole) {
  ASSERT_NO_FATAL_FAILURE(start(",baud=115200"));
  Browser browser(port_, key_);
  ASSERT_TRUE(browser.upgraded());
  ASSERT_NO_FATAL_FAILURE(enterChat(*this, keys_, browser));
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE("paste " + std::to_string(n + 1));
    const std::string text = support::pasteText(64 * 1024, "paste " + std::to_string(n) + " ");
    const std::string last = text.substr(text.rfind('\r', text.size() - 2) + 1, 59);
    const std::size_t from = browser.received().size();
    const auto t0 = Clock::now();
    // At the line's rate it takes 5.7 s; a stalled one never ends.
    ASSERT_TRUE(paste(browser, text, last, from, 30s)) << "stopped part-way";
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_TRUE(support::echoedInOrder(browser.received().substr(from), text));
    EXPECT_LT(secs, 64 * 1024 / 11520.0 * 1.5) << "slower than the line";
  }
  kill(door_->pid(), SIGTERM);
  EXPECT_EQ(door_->wait(), 0);
}

// The time left on the status line of a screen dump, in seconds (-1: none).
int timeLeftOnStatusLine(const std::string& dump) {
  std::istringstream in(dump);
  std::string row, status;
  for (int i = 0; i < 25 && std::getline(in, row); ++i) status = row;
  std::smatch m;
  if (!std::regex_search(status, m, std::regex("(\\d+):(\\d\\d)"))) return -1;
  return std::stoi(m[1]) * 60 + std::stoi(m[2]);
}

// A caller who comes 70 s into the wait (0.7 s at the clock's x100) has the drop file's
// 30 minutes all the same, on every line that waits for its caller.
TEST(WaitingLine, ACallerWhoComes70sIntoTheWaitHasAllTheMinutes) {
  for (const bool ws : {false, true}) {
    SCOPED_TRACE(ws ? "ws:" : "listen:");
    support::LordFolder folder;
    folder.write("PLAYER.DAT", support::makePlayerFile({{3000000, 5}, {500000, 0}}));
    support::DropFile drop;
    drop.driver = "INTERNAL";
    folder.write("INFO.1", drop.text());
    const int port = support::freeLoopbackPort();
    const std::string key = ws_client::randomKey();
    const std::string keyFile =
        ws_client::writeKeyFile((folder.drive() / "call.key").string(), key);
    const std::string screen = (folder.drive() / "screen.txt").string();
    DoorOptions o;
    o.caller = false;
    o.args = {"1", "C:\\LORD"};
    o.cwd = folder.lord();
    o.env = {{"DOORPC_DRIVE_C", folder.drive().string()},
             {"DOORPC_CONSOLE", "none"},
             {"DOORPC_CLOCK", ",x100"},
             {"DOORPC_SCREEN", screen},
             {"DOORPC_COM1", ws ? "ws:127.0.0.1:" + std::to_string(port) + ",key=" + keyFile
                                : "listen:127.0.0.1:" + std::to_string(port)}};
    DoorProcess door(o);
    for (int i = 0; i < 500 && door.errors().find("waiting for") == std::string::npos; ++i)
      door.waitConsole("\x01", 20ms);  // (only to read what the door says meanwhile)
    ASSERT_NE(door.errors().find("waiting for"), std::string::npos) << door.errors();
    std::this_thread::sleep_for(700ms);
    std::unique_ptr<Browser> browser;
    std::string got;
    int caller = -1;
    if (ws) {
      browser = std::make_unique<Browser>(port, key);
      ASSERT_TRUE(browser->waitFor("Shall you enter?", 10s));
    } else {
      caller = support::connectLoopback(port);
      ASSERT_TRUE(serial_helpers::waitFor(caller, "Shall you enter?", got, 10000));
    }
    kill(door.pid(), SIGUSR1);
    std::string dump;
    for (int i = 0; i < 200 && timeLeftOnStatusLine(dump) < 0; ++i) {
      std::this_thread::sleep_for(20ms);
      std::ifstream in(screen);
      dump.assign(std::istreambuf_iterator<char>(in), {});
    }
    const int left = timeLeftOnStatusLine(dump);
    // The visit so far took some PC seconds at x100; the wait would have cost 70.
    EXPECT_GE(left, 30 * 60 - 40) << dump;
    EXPECT_LE(left, 30 * 60);
    support::closeFd(caller);
    browser.reset();
    EXPECT_EQ(door.wait(), 0);
  }
}

}  // namespace
