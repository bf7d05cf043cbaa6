// A caller with a real terminal: the telnet client in a tmux pane against QUILRY listening
// with the telnet protocol on COM1, while the sysop watches QUILRY's own pane.
#include <unistd.h>

#include <fstream>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "e2e/line_peer.hpp"
#include "support/lord_folder.hpp"
#include "support/tmux.hpp"

namespace e2e {
namespace {

const char* kTelnet = "/usr/bin/telnet";

std::string dump(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += "|" + l + "\n";
  return all;
}

// The text of the sysop's window (rows 1 to 23) must stand at the bottom of the caller's
// screen. The caller's terminal takes a form feed as a line feed rather than a clear, so
// its screen holds the earlier scenes above; the current one is the last rows.
void expectSameText(Tmux& tmux) {
  std::vector<std::string> door = tmux.lines("door");
  std::vector<std::string> caller = tmux.lines("caller");
  door.resize(23);
  while (!door.empty() && door.back().empty()) door.pop_back();
  while (!caller.empty() && caller.back().empty()) caller.pop_back();
  ASSERT_FALSE(door.empty());
  ASSERT_GE(caller.size(), door.size()) << dump(caller);
  const std::vector<std::string> tail(caller.end() - static_cast<long>(door.size()), caller.end());
  EXPECT_EQ(tail, door) << "caller:\n" << dump(caller) << "sysop:\n" << dump(door);
}

// QUILRY listening with the telnet protocol on COM1 in the "door" pane, the rich player's
// drop file, and the telnet client connected in the "caller" pane; false when it did not
// listen.
bool startCall(Tmux& tmux, const LordFolder& folder, const std::string& rcFile) {
  folder.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
  DropFile drop;
  drop.record = std::to_string(kRich);
  folder.write("INFO.1", drop.text());
  const int port = freeLoopbackPort();
  tmux.newSession(
      "door",
      "cd " + shellQuote(folder.lord().string()) +
          " && env DOORPC_CONSOLE=tty DOORPC_DRIVE_C=" + shellQuote(folder.drive().string()) +
          " DOORPC_COM1=listen:127.0.0.1:" + std::to_string(port) + ",telnet " +
          shellQuote(quilryProgram()) + " 1 'C:\\LORD'; echo $? > " + shellQuote(rcFile));
  if (!waitListening(port)) return false;
  tmux.newSession("caller", std::string(kTelnet) + " 127.0.0.1 " + std::to_string(port));
  return true;
}

// The exit code the door's pane wrote, -1 when none came.
int exitCode(const std::string& rcFile) {
  int code = -1;
  for (int i = 0; i < 300 && code < 0; ++i) {
    std::ifstream in(rcFile);
    if (!(in >> code)) code = -1;
    std::this_thread::sleep_for(30ms);
  }
  return code;
}

TEST(TelnetCaller, PlaysAWholeVisit) {
  if (tmuxProgram().empty() || access(kTelnet, X_OK) != 0) {
    GTEST_SKIP() << "tmux or telnet is not installed";
  }
  LordFolder folder;
  const std::string rcFile = (folder.drive() / "rc").string();
  Tmux tmux;
  ASSERT_TRUE(startCall(tmux, folder, rcFile)) << "QUILRY does not listen";

  ASSERT_TRUE(tmux.waitFor("caller", kEnterRow)) << dump(tmux.lines("caller"));
  ASSERT_TRUE(tmux.waitFor("door", kEnterRow));
  expectSameText(tmux);
  tmux.keys("caller", {"y"});
  ASSERT_TRUE(tmux.waitFor("caller", kMenuRow)) << dump(tmux.lines("caller"));
  tmux.keys("caller", {"g"});
  ASSERT_TRUE(tmux.waitFor("caller", kSellRow));
  tmux.keys("caller", {"Y"});
  ASSERT_TRUE(tmux.waitFor("caller", kMoreRow));
  ASSERT_TRUE(tmux.waitFor("door", kMoreRow));
  expectSameText(tmux);
  // The caller's terminal shows the colours QUILRY sent.
  int coloured = 0;
  for (const Row& row : tmux.screen("caller")) {
    const std::string t = text(row);
    if (t.rfind(" You hand over 1 child", 0) == 0) {
      EXPECT_EQ(row[1].fg, 2) << "green";
      ++coloured;
    }
    if (t == kMoreRow) {
      EXPECT_EQ(row[0].fg, 10) << "light green";
      EXPECT_EQ(row[1].fg, 2);
      ++coloured;
    }
  }
  EXPECT_EQ(coloured, 2);
  tmux.keys("caller", {"Enter"});
  EXPECT_EQ(exitCode(rcFile), 0);
  EXPECT_EQ(childrenOf(folder.read("PLAYER.DAT"), kRich), 4);
  EXPECT_EQ(goldOf(folder.read("PLAYER.DAT"), kRich), 3250000);
}

// The caller's Alt-F (Esc and f in one read) is ignored at the menu and in the chat, as the
// console ignores it, and the caller's Backspace (DEL) erases in the chat.
TEST(TelnetCaller, AltKeysAreIgnoredAndDeleteIsBackspace) {
  if (tmuxProgram().empty() || access(kTelnet, X_OK) != 0) {
    GTEST_SKIP() << "tmux or telnet is not installed";
  }
  LordFolder folder;
  const std::string rcFile = (folder.drive() / "rc").string();
  Tmux tmux;
  ASSERT_TRUE(startCall(tmux, folder, rcFile)) << "QUILRY does not listen";
  ASSERT_TRUE(tmux.waitFor("caller", kEnterRow)) << dump(tmux.lines("caller"));
  tmux.keys("caller", {"y"});
  ASSERT_TRUE(tmux.waitFor("caller", kMenuRow)) << dump(tmux.lines("caller"));
  tmux.keys("caller", {"M-f"});
  tmux.keys("caller", {"g"});
  ASSERT_TRUE(tmux.waitFor("caller", kSellRow)) << dump(tmux.lines("caller"));

  tmux.keys("door", {"F2"});
  ASSERT_TRUE(tmux.waitFor("door", "\u00BB")) << dump(tmux.lines("door"));  // the chat's mark
  for (const char* key : {"q", "u", "i", "l", "l", "BSpace", "l", "M-f", "s"})
    tmux.keys("caller", {key});
  ASSERT_TRUE(tmux.waitFor("door", "\u00BBquills")) << dump(tmux.lines("door"));
  for (const std::string& row : tmux.lines("door")) {
    EXPECT_EQ(row.find("\u2302"), std::string::npos) << "DEL shown: " << row;
  }
  // The chat's end answers the question (no sale), as it does for every caller.
  tmux.keys("door", {"Escape"});
  ASSERT_TRUE(tmux.waitFor("caller", kMoreRow)) << dump(tmux.lines("caller"));
  tmux.keys("caller", {"Enter"});
  EXPECT_EQ(exitCode(rcFile), 0);
  EXPECT_EQ(childrenOf(folder.read("PLAYER.DAT"), kRich), 5);
}

}  // namespace
}  // namespace e2e
