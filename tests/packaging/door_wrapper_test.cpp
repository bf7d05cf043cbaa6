// The installed door wrapper behind socat, serving many callers: each gets a node and a
// drop file of their own, a busy board says so, every call starts with the drop file's full
// minutes, and a drop file the board wrote is used as it stands.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/sockets.hpp"
#include "support/telnet_caller.hpp"
#include "support/visit.hpp"

namespace packagingtest {
using namespace support;
using namespace std::chrono_literals;
namespace {

namespace fs = std::filesystem;

// The fields of each line of a DOORPC_LOG file.
std::vector<std::vector<std::string>> logLines(const fs::path& log) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(readBytes(log));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

// Field numbers of the log line (from 1, as the README counts them).
constexpr std::size_t kNode = 3 - 1, kEnding = 5 - 1, kMinutes = 6 - 1;

class DoorWrapper : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new LordFolder;
    const RunResult inst = spawnProgram(
        CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", prefix_->drive().string()}, {}, "");
    ASSERT_EQ(inst.exitCode, 0) << inst.out << inst.err;
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  static fs::path wrapper() { return prefix_->drive() / "share/quilry/examples/quilry-door"; }

  void SetUp() override {
    fs::copy(prefix_->drive() / "share/quilry/LORD", bbs_.lord(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  // socat serving every caller on the port through the wrapper, given its arguments.
  void serve(const std::map<std::string, std::string>& settings, const std::string& args = "") {
    port_ = freeLoopbackPort();
    DoorOptions o;
    o.program = "/bin/sh";
    o.args = {"-c",
              "exec \"$@\"",
              "sh",
              "socat",
              "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr,fork",
              "EXEC:" + wrapper().string() + args};
    o.caller = false;
    o.env = {{"QUILRY_BBS", bbs_.drive().string()}, {"DOORPC_LOG", log().string()}};
    o.env.insert(settings.begin(), settings.end());
    server_ = std::make_unique<DoorProcess>(o);
  }
  void TearDown() override {
    if (server_) {
      kill(server_->pid(), SIGTERM);
      server_->wait();
    }
  }
  fs::path log() const { return bbs_.drive() / "calls.log"; }
  // Waits until the log holds `n` lines.
  bool logged(std::size_t n) const {
    for (int i = 0; i < 500 && logLines(log()).size() < n; ++i) std::this_thread::sleep_for(20ms);
    return logLines(log()).size() >= n;
  }

  static LordFolder* prefix_;  // its drive is the installation's prefix
  LordFolder bbs_;             // its drive stands for /srv/bbs
  int port_ = 0;
  std::unique_ptr<DoorProcess> server_;
};
LordFolder* DoorWrapper::prefix_ = nullptr;

TEST_F(DoorWrapper, CallersAtOnceGetNodesAndDropFilesOfTheirOwnUntilAllAreBusy) {
  serve({{"QUILRY_NODES", "1-2"}});
  TelnetCaller first(port_), second(port_);
  ASSERT_TRUE(first.waitFor(visit::kEnter)) << first.got();
  ASSERT_TRUE(second.waitFor(visit::kEnter)) << second.got();
  // Both drop files are written for their calls, each a caller's on COM1.
  for (const char* name : {"INFO.1", "INFO.2"}) {
    const std::vector<std::string> lines = dropLines(bbs_.read(name));
    ASSERT_GE(lines.size(), 12u) << name;
    EXPECT_EQ(lines[8], "1") << name;
    EXPECT_EQ(lines[11], "FOSSIL") << name;
  }
  {
    TelnetCaller third(port_);
    EXPECT_TRUE(third.waitFor("All nodes are busy. Please call again later.\r\n")) << third.got();
    EXPECT_TRUE(third.waitClosed());
  }
  const visit::Walked walked = visit::walkToMore(
      {{visit::kEnter, "y"}, {visit::kMenu, "a"}, {visit::kAdopt, "y"}},
      [&](const std::string& text) { return first.waitFor(text); },
      [&](const std::string& key) { first.send(key); });
  ASSERT_TRUE(walked) << walked.missed << " did not come: " << first.got();
  first.send(" ");
  EXPECT_TRUE(first.waitClosed());
  second.hangUp();
  ASSERT_TRUE(logged(2)) << readBytes(log());
  std::set<std::string> nodes, endings;
  for (const auto& f : logLines(log())) {
    ASSERT_GT(f.size(), kMinutes);
    nodes.insert(f[kNode]);
    endings.insert(f[kEnding]);
  }
  EXPECT_EQ(nodes, (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(endings, (std::set<std::string>{"visit done", "carrier lost"}));
  // The nodes are free again once their calls have ended.
  TelnetCaller next(port_);
  EXPECT_TRUE(next.waitFor(visit::kEnter)) << next.got();
}

// A drop file written back holds what its call left of the minutes; the next call's is
// written afresh, so none starts with less than the first.
TEST_F(DoorWrapper, FortyCallsInARowEachStartWithTheFullMinutes) {
  serve({});
  for (std::size_t call = 1; call <= 40; ++call) {
    TelnetCaller caller(port_);
    const visit::Walked walked = visit::walkToMore(
        visit::declineAtTheDoor(), [&](const std::string& text) { return caller.waitFor(text); },
        [&](const std::string& key) { caller.send(key); });
    ASSERT_TRUE(walked) << "call " << call << ": " << walked.missed << " did not come";
    caller.send(" ");
    ASSERT_TRUE(caller.waitClosed()) << "call " << call;
    ASSERT_TRUE(logged(call)) << "call " << call;
  }
  const auto lines = logLines(log());
  ASSERT_EQ(lines.size(), 40u);
  for (const auto& f : lines) {
    ASSERT_GT(f.size(), kMinutes);
    EXPECT_EQ(f[kNode], "1");
    EXPECT_EQ(f[kEnding], "visit done");
    EXPECT_EQ(f[kMinutes], lines.front()[kMinutes]);
  }
  EXPECT_GE(std::stoi(lines.front()[kMinutes]), 29);
}

// "quilry-door NODE": the board wrote INFO.NODE, and the call runs on it as it stands.
TEST_F(DoorWrapper, UsesTheBoardsDropFileAsItStands) {
  DropFile board;
  board.minutes = "17";
  board.record = "2";
  bbs_.write("INFO.3", board.text());
  serve({{"QUILRY_NODES", "1-2"}}, " 3");
  TelnetCaller caller(port_);
  ASSERT_TRUE(caller.waitFor(visit::kEnter)) << caller.got();
  caller.hangUp();
  ASSERT_TRUE(logged(1));
  const auto f = logLines(log()).front();
  ASSERT_GT(f.size(), kMinutes);
  EXPECT_EQ(f[kNode], "3");
  EXPECT_LE(std::stoi(f[kMinutes]), 17);
  EXPECT_EQ(bbs_.read("INFO.1"), readBytes(prefix_->drive() / "share/quilry/LORD/INFO.1"))
      << "no demo drop file for a board's call";
}

TEST_F(DoorWrapper, RefusesARangeThatIsNoneAndTheCallerGetsNothing) {
  for (const char* range : {"x", "-8", "8-1", "1-8-9", "1-", "+3"}) {
    SCOPED_TRACE(range);
    const RunResult r =
        spawnProgram(wrapper().string(), {},
                     {{"QUILRY_BBS", bbs_.drive().string()}, {"QUILRY_NODES", range}}, "");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(": not a node or a range of nodes such as 1-8"), std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace packagingtest
