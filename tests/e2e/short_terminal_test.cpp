// The sysop's terminal at 80x24, the size most terminals start at: QUILRY's pane in tmux
// shows the status line and the cursor's row at every prompt of a whole visit, with the
// caller in telnet in a pane of its own on a utf8 line. Alt and a letter from the sysop
// answers nothing; the caller's Backspace (DEL) erases in the chat on both screens.
#include <unistd.h>

#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "e2e/line_peer.hpp"
#include "support/lord_folder.hpp"
#include "support/sysop_shell.hpp"
#include "support/tmux.hpp"

namespace e2e {
namespace {

const char* kTelnet = "/usr/bin/telnet";
const std::string kStatus = "Lady Ink \u25BAQuillery 1.15 \u25BANode 1 19200";

std::string dump(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += "|" + l + "\n";
  return all;
}

class ShortTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (tmuxProgram().empty() || access(kTelnet, X_OK) != 0)
      GTEST_SKIP() << "tmux or telnet is not installed";
    folder_.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
    DropFile drop;
    drop.record = std::to_string(kRich);
    folder_.write("INFO.1", drop.text());
    const int port = freeLoopbackPort();
    tmux_.newSession("door",
                     shell_.line("cd " + shellQuote(folder_.lord().string()) +
                                 " && env DOORPC_CONSOLE=tty DOORPC_DRIVE_C=" +
                                 shellQuote(folder_.drive().string()) +
                                 " DOORPC_COM1=listen:127.0.0.1:" + std::to_string(port) +
                                 ",telnet,utf8 " + shellQuote(quilryProgram()) + " 1 'C:\\LORD'"),
                     80, 24);
    ASSERT_TRUE(waitListening(port)) << "QUILRY does not listen on " << port;
    tmux_.newSession("caller", std::string(kTelnet) + " 127.0.0.1 " + std::to_string(port));
  }

  // The door's pane at a prompt: its 24 lines end with the status line, and the line the
  // cursor is on holds `text`.
  void expectPrompt(const std::string& text) {
    ASSERT_TRUE(tmux_.waitFor("door", text)) << dump(tmux_.lines("door"));
    const std::vector<std::string> lines = tmux_.lines("door");
    ASSERT_EQ(lines.size(), 24u) << dump(lines);
    EXPECT_EQ(lines[23].substr(0, kStatus.size()), kStatus) << dump(lines);
    const int cursor = tmux_.cursorRow("door");
    ASSERT_GE(cursor, 0);
    ASSERT_LT(cursor, 23) << "the status line keeps the bottom line";
    EXPECT_NE(lines[static_cast<std::size_t>(cursor)].find(text), std::string::npos)
        << "the cursor's line is " << cursor << "\n"
        << dump(lines);
  }

  // The caller's telnet shows `text` on some line, and sends what is typed into its pane.
  void callerSees(const std::string& text) {
    ASSERT_TRUE(tmux_.waitFor("caller", text)) << dump(tmux_.lines("caller"));
  }

  LordFolder folder_;
  sysopshell::Command shell_{folder_.drive()};
  Tmux tmux_;
};

TEST_F(ShortTerminal, AWholeVisitAtEightyByTwentyFour) {
  ASSERT_NO_FATAL_FAILURE(callerSees(kEnterRow));
  ASSERT_NO_FATAL_FAILURE(expectPrompt(kEnterRow));
  EXPECT_EQ(tmux_.lines("door").at(0), "Quillery v1.15 By Orrinfeld") << "the top line shown";

  // Alt-C, as the terminal sends it (Esc and "c" at once), is neither Esc nor "c".
  tmux_.keys("door", {"M-c"});
  std::this_thread::sleep_for(500ms);
  ASSERT_NO_FATAL_FAILURE(expectPrompt(kEnterRow));
  const std::vector<std::string> door = tmux_.lines("door");
  EXPECT_EQ(door.at(static_cast<std::size_t>(tmux_.cursorRow("door"))), kEnterRow)
      << "nothing answered the prompt";
  EXPECT_FALSE(tmux_.waitFor("caller", "You turn, and run back", 200ms));

  tmux_.keys("caller", {"y"});
  ASSERT_NO_FATAL_FAILURE(callerSees(kMenuRow));
  ASSERT_NO_FATAL_FAILURE(expectPrompt(kMenuRow));
  tmux_.keys("caller", {"a"});
  ASSERT_NO_FATAL_FAILURE(callerSees(kAdoptRow));
  ASSERT_NO_FATAL_FAILURE(expectPrompt(kAdoptRow));

  // The chat: the caller types two letters and Backspace, which telnet sends as DEL.
  tmux_.keys("door", {"F2"});
  ASSERT_NO_FATAL_FAILURE(callerSees("A higher power appears before you!"));
  ASSERT_NO_FATAL_FAILURE(expectPrompt("\u00BB"));
  tmux_.type("caller", "ab");
  ASSERT_NO_FATAL_FAILURE(expectPrompt("\u00BBab"));
  ASSERT_NO_FATAL_FAILURE(callerSees("\u00BBab"));
  tmux_.keys("caller", {"BSpace"});
  ASSERT_TRUE(tmux_.waitFor("door", "\u00BBa", 5s));
  EXPECT_FALSE(tmux_.waitFor("door", "\u00BBab", 300ms)) << dump(tmux_.lines("door"));
  EXPECT_FALSE(tmux_.waitFor("door", "\u2302", 0ms)) << "no DEL glyph";
  ASSERT_NO_FATAL_FAILURE(expectPrompt("\u00BBa"));
  EXPECT_FALSE(tmux_.waitFor("caller", "\u00BBab", 300ms)) << dump(tmux_.lines("caller"));
  ASSERT_NO_FATAL_FAILURE(callerSees("\u00BBa"));
  tmux_.type("caller", "c");
  ASSERT_NO_FATAL_FAILURE(expectPrompt("\u00BBac"));
  ASSERT_NO_FATAL_FAILURE(callerSees("\u00BBac"));

  // Esc ends the chat; the prompt takes it as no.
  tmux_.keys("door", {"Escape"});
  ASSERT_NO_FATAL_FAILURE(callerSees("You decide its a waste of money"));
  ASSERT_NO_FATAL_FAILURE(expectPrompt(kMoreRow));
  tmux_.keys("caller", {"Space"});
  EXPECT_EQ(shell_.exitCode(), 0);
  EXPECT_EQ(childrenOf(folder_.read("PLAYER.DAT"), kRich), 5);
  // The last screen, the status line, stays above the shell's prompt.
  ASSERT_TRUE(tmux_.waitFor("door", sysopshell::Prompt));
  EXPECT_EQ(shell_.sttyAfter(), shell_.sttyBefore());
  const std::vector<std::string> rows = tmux_.history("door");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2].substr(0, kStatus.size()), kStatus);
}

}  // namespace
}  // namespace e2e
