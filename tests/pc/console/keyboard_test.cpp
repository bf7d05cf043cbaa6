// The keyboard: keys typed, line input with its echo, and the DOORPC_KEYS sources.
#include "pc/console/keyboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/console/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace kb = pc::console;
namespace con = pc::console;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { pc::run::reset(); }
  void TearDown() override { pc::run::reset(); }
  std::string file(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void boot(const std::string& keys) {
    std::string error;
    ASSERT_TRUE(pc::console::detail::consoleBoot(pc::config::ConsoleKind::None,
                                                 pc::config::VideoKind::Color, keys, error))
        << error;
  }
  std::vector<int> readKeys(int n) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(kb::readKey());
    return keys;
  }
  support::ScratchFolder scratch_{"console_keys"};
  std::string dir_ = scratch_.path().string();
};

TEST_F(Keyboard, TypedKeysReadInOrderWithExtendedKeysAsZeroAndScanCode) {
  EXPECT_FALSE(kb::keyPressed());
  pc::test::typeKeys("a\x1b[15~\x1b");
  EXPECT_TRUE(kb::keyPressed());
  EXPECT_EQ(readKeys(4), (std::vector<int>{'a', 0, kb::scan::F5, 27}));
  EXPECT_FALSE(kb::keyPressed());
}

TEST_F(Keyboard, LoneEscFromTheTerminalIsEscAfterAPause) {
  std::string path = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  boot(path);
  int w = open(path.c_str(), O_WRONLY);
  ASSERT_GE(w, 0);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(write(w, "\x1b", 1), 1);
  // The rest of a sequence may still be on its way: no key before the pause has passed.
  while (!kb::keyPressed()) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(kb::readKey(), 27);
  EXPECT_FALSE(kb::keyPressed());
  close(w);
}

// Key checks that take waiting keys need not read the source each time; a key that came
// meanwhile is still the next one once they are taken, and a sequence half read is finished.
TEST_F(Keyboard, KeyComingWhileKeysWaitIsTheNextOnceTheyAreTaken) {
  std::string path = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  boot(path);
  int w = open(path.c_str(), O_WRONLY);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "ab\x1b[1", 5), 5);
  ASSERT_TRUE(kb::keyPressed());
  ASSERT_EQ(write(w, "5~c", 3), 3);
  EXPECT_EQ(readKeys(2), (std::vector<int>{'a', 'b'}));
  EXPECT_TRUE(kb::keyPressed());
  EXPECT_EQ(readKeys(2), (std::vector<int>{0, kb::scan::F5}));
  ASSERT_EQ(write(w, "d", 1), 1);
  EXPECT_TRUE(kb::keyPressed());
  EXPECT_EQ(kb::readKey(), 'c');
  EXPECT_TRUE(kb::keyPressed());
  EXPECT_EQ(kb::readKey(), 'd');
  EXPECT_FALSE(kb::keyPressed());
  close(w);
}

TEST_F(Keyboard, ReadLineEditsWithBackspaceAndEchoes) {
  con::gotoXY(1, 3);
  pc::test::typeKeys(
      "\b\x7f"
      "abc\b\bxy\r");
  EXPECT_EQ(kb::readLine(), "axy");
  EXPECT_EQ(pc::test::screenText(3).substr(0, 5), "axy  ");
  EXPECT_EQ(con::whereX(), 1);
  EXPECT_EQ(con::whereY(), 4);
  // Backspace at the start of the line echoes nothing; inside it, "\b \b".
  EXPECT_EQ(pc::test::consoleOutput(), "abc\b \b\b \bxy\r\n");
}

TEST_F(Keyboard, ReadLineLinesAndKeysItIgnores) {
  struct Case {
    std::string typed;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {.typed = "one\r\ntwo\n", .lines = {"one", "two"}},  // CR LF is one Enter
      {.typed = "\r", .lines = {""}},
      {.typed = "a\x1bOPb\x1b[Ac\x1b[6~\x1b"
                "d\r",
       .lines = {"abc"}},                            // extended keys do nothing, Alt-D too
      {.typed = "x\x01\x1b.y\r", .lines = {"x.y"}},  // nor control keys
      {.typed = "C:\\LORD\xC3\xA9\r", .lines = {"C:\\LORD\x82"}},  // UTF-8 typed, CP437 read
      {.typed = "partial", .lines = {"partial"}},                  // input ends without Enter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    pc::run::reset();
    pc::test::typeKeys(c.typed);
    for (const std::string& line : c.lines) EXPECT_EQ(kb::readLine(), line);
  }
  // A line holds 255 characters at most; more are neither taken nor echoed.
  pc::run::reset();
  pc::test::typeKeys(std::string(300, 'x') + "\r");
  EXPECT_EQ(kb::readLine(), std::string(255, 'x'));
  EXPECT_EQ(pc::test::consoleOutput(), std::string(255, 'x') + "\r\n");
}

TEST_F(Keyboard, ReadLineAtTheEndOfInputReturnsAtOnce) {
  EXPECT_EQ(kb::readLine(), "");
  EXPECT_EQ(pc::test::consoleOutput(), "");
}

TEST_F(Keyboard, KeysFileIsReadToItsEndAndThenEnds) {
  boot(file("keys", "ab\x1bOP\r\nI\r\x1b"));
  EXPECT_EQ(readKeys(6), (std::vector<int>{'a', 'b', 0, kb::scan::F1, 13, 'I'}));
  EXPECT_EQ(kb::readLine(), "");
  EXPECT_EQ(kb::readKey(), 27);                      // the Esc at the very end
  EXPECT_EQ(pc::console::detail::keyboardFd(), -1);  // nothing left for idle to watch
  EXPECT_FALSE(kb::keyPressed());
}

TEST_F(Keyboard, ReadLineFromAFileWithoutEnter) {
  boot(file("keys",
            "I\r"
            "C:\\LORD"));
  EXPECT_EQ(kb::readLine(), "I");
  EXPECT_EQ(kb::readLine(), "C:\\LORD");
  EXPECT_EQ(kb::readLine(), "");
}

TEST_F(Keyboard, FifoIsReadAcrossWritersWithoutEndingOrSpinning) {
  std::string path = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  boot(path);  // opens although no writer is there yet
  EXPECT_FALSE(kb::keyPressed());

  for (const char* text : {"ab", "c\x1b[B"}) {
    int w = open(path.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    ASSERT_EQ(write(w, text, std::char_traits<char>::length(text)),
              static_cast<ssize_t>(std::char_traits<char>::length(text)));
    close(w);
    int fd = pc::console::detail::keyboardFd();
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    pc::console::detail::keyboardService();
    // The writer has gone: the FIFO is still watched but shows nothing to read.
    p.revents = 0;
    EXPECT_EQ(poll(&p, 1, 0), 0) << p.revents;
    EXPECT_EQ(pc::console::detail::keyboardFd(), fd);
  }
  EXPECT_EQ(readKeys(5), (std::vector<int>{'a', 'b', 'c', 0, kb::scan::Down}));
}

TEST_F(Keyboard, KeysFileThatCannotBeOpenedIsNamed) {
  std::string error;
  EXPECT_FALSE(pc::console::detail::consoleBoot(
      pc::config::ConsoleKind::None, pc::config::VideoKind::Color, dir_ + "/missing", error));
  EXPECT_NE(error.find("DOORPC_KEYS"), std::string::npos) << error;
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
