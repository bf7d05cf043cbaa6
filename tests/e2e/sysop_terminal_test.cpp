// The sysop's side in a real terminal: QUILRY's console under tmux, the caller on a TCP line
// to the test. The status line and clock on row 25, the function keys typed into the pane,
// the chat with both sides typing.
#include <fstream>
#include <regex>
#include <thread>

#include "e2e/e2e_fixture.hpp"
#include "e2e/line_peer.hpp"
#include "support/lord_folder.hpp"
#include "support/tmux.hpp"

namespace e2e {
namespace {

constexpr int kMagenta = 5, kLightCyan = 11, kYellow = 14, kWhite = 15;

class SysopTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (tmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed";
    folder_.write("PLAYER.DAT", makePlayerFile(samplePlayers()));
  }

  // Starts QUILRY in the "door" session with the caller connecting to `line_`.
  void start(const DropFile& drop, const std::string& clock = ",x1") {
    folder_.write("INFO.1", drop.text());
    rcFile_ = (folder_.drive() / "rc").string();
    const std::string command = "cd " + shellQuote(folder_.lord().string()) +
                                " && env DOORPC_CONSOLE=tty" +
                                " DOORPC_DRIVE_C=" + shellQuote(folder_.drive().string()) +
                                " DOORPC_COM1=connect:127.0.0.1:" + std::to_string(line_.port()) +
                                " DOORPC_CLOCK=" + clock + " " + shellQuote(quilryProgram()) +
                                " 1 'C:\\LORD'; echo $? > " + shellQuote(rcFile_);
    tmux_.newSession("door", command);
    ASSERT_TRUE(line_.accept()) << "QUILRY did not connect";
  }

  // The exit code once the program has ended, -1 at the limit.
  int exitCode(std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(rcFile_);
      int rc = -1;
      if (in >> rc) return rc;
      std::this_thread::sleep_for(30ms);
    }
    return -1;
  }

  Row statusRow() {
    const auto rows = tmux_.screen("door");
    return rows.size() >= 25 ? rows[24] : Row{};
  }

  // The clock at columns 70 to 78 in seconds, -1 when it does not read as mmm:ss.
  int clockSecs() {
    static const std::regex form(R"( *(\d+):(\d\d))");
    std::smatch m;
    const std::string c = text(statusRow(), 69, 78);
    if (!std::regex_match(c, m, form)) return -1;
    return std::stoi(m[1]) * 60 + std::stoi(m[2]);
  }

  bool waitClock(const std::function<bool(int)>& ok, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ok(clockSecs())) return true;
      std::this_thread::sleep_for(30ms);
    }
    return false;
  }

  LordFolder folder_;
  LinePeer line_;
  Tmux tmux_;
  std::string rcFile_;
};

TEST_F(SysopTerminal, StatusLineClockAndFunctionKeys) {
  DropFile drop;
  drop.record = std::to_string(kRich);
  drop.minutes = "30";
  ASSERT_NO_FATAL_FAILURE(start(drop));
  ASSERT_TRUE(line_.waitFor(kEnter));
  ASSERT_TRUE(tmux_.waitFor("door", kEnterRow));

  // Status line 1: the caller's name in white, the rest in light cyan, all on magenta.
  ASSERT_TRUE(tmux_.waitFor("door", "Lady Ink \u25BAQuillery 1.15 \u25BANode 1 19200"));
  Row status = statusRow();
  ASSERT_GE(status.size(), 80u);
  EXPECT_EQ(text(status, 0, 40), "Lady Ink \u25BAQuillery 1.15 \u25BANode 1 19200");
  EXPECT_EQ(status[0].fg, kWhite);
  EXPECT_EQ(status[9].fg, kLightCyan);
  EXPECT_EQ(status[20].fg, kLightCyan);
  for (std::size_t col : {0u, 9u, 50u, 79u}) EXPECT_EQ(status[col].bg, kMagenta) << col;
  // The clock counts down the 30 minutes in yellow on magenta.
  ASSERT_TRUE(waitClock([](int s) { return s > 29 * 60 && s <= 30 * 60; })) << text(status, 69, 78);
  status = statusRow();
  EXPECT_TRUE(std::regex_match(text(status, 69, 78), std::regex(R"( {4}(29|30):[0-5]\d)")))
      << "minutes right-aligned in six columns: '" << text(status, 69, 78) << "'";
  for (std::size_t col = 69; col < 78; ++col) {
    EXPECT_EQ(status[col].fg, kYellow) << col;
    EXPECT_EQ(status[col].bg, kMagenta) << col;
  }
  const int before = clockSecs();
  EXPECT_TRUE(waitClock([&](int s) { return s >= 0 && s < before; })) << "the clock runs";

  // The scene above it, in the window of rows 1 to 23, in colour.
  const auto rows = tmux_.screen("door");
  bool greenText = false;
  for (std::size_t r = 0; r < 23 && r < rows.size(); ++r) {
    if (text(rows[r]).rfind(" You stroll down the street", 0) == 0) {
      greenText = rows[r][1].fg == 2;
    }
  }
  EXPECT_TRUE(greenText);
  EXPECT_EQ(text(rows.at(23)), "") << "row 24 is outside the window";

  // F7 gives two minutes, F8 takes them again.
  const int now = clockSecs();
  tmux_.keys("door", {"F7"});
  EXPECT_TRUE(waitClock([&](int s) { return s >= now + 110; })) << clockSecs();
  tmux_.keys("door", {"F8"});
  EXPECT_TRUE(waitClock([&](int s) { return s >= 0 && s <= now + 5; })) << clockSecs();

  // F1 shows the help line, F1 again the first line.
  tmux_.keys("door", {"F1"});
  ASSERT_TRUE(tmux_.waitFor("door", "F1 Help \u25BAF2 Chat"));
  status = statusRow();
  EXPECT_EQ(
      text(status, 0, 69),
      "F1 Help \u25BAF2 Chat \u25BAF7 +2 \u25BAF8 -2 \u25BAF10 Kick Off\u25BA.ANS \u25BAFossil");
  EXPECT_EQ(status[0].fg, kLightCyan);
  EXPECT_EQ(status[0].bg, kMagenta);
  tmux_.keys("door", {"F1"});
  EXPECT_TRUE(tmux_.waitFor("door", "Lady Ink \u25BAQuillery 1.15"));

  // None of the sysop's keys answered the prompt.
  const std::string prompt = kEnterAnsi;
  ASSERT_TRUE(line_.waitFor(prompt));
  EXPECT_EQ(line_.received().substr(line_.received().size() - prompt.size()), prompt);

  // F10 sends the caller back to LORD.
  const std::size_t sent = line_.received().size();
  tmux_.keys("door", {"F10"});
  EXPECT_TRUE(line_.waitFor("\r\nReturning TO BBS, please stAND-by....\r\n", 10s, sent));
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(dropLines(folder_.read("INFO.1")).at(4), "29");
}

TEST_F(SysopTerminal, ChatWithTheCaller) {
  DropFile drop;
  drop.record = std::to_string(kRich);
  ASSERT_NO_FATAL_FAILURE(start(drop));
  ASSERT_TRUE(line_.waitFor(kEnter));
  ASSERT_TRUE(tmux_.waitFor("door", kEnterRow));
  std::size_t sent = line_.received().size();
  tmux_.keys("door", {"F2"});
  // The caller gets the heading on row 19 in black on cyan; "[ESC] to exit." is the
  // sysop's alone. (The console's interpreter takes the heading's "\e[K" as erasing its
  // whole row, so the sysop's row 19 ends up blank.)
  ASSERT_TRUE(
      line_.waitFor("\x1b[19;1f\x1b[0;30;46m With a blinding FLASH! A higher power "
                    "appears before you!\x1b[K",
                    5s, sent));
  ASSERT_TRUE(tmux_.waitFor("door", "\u00BB"));
  EXPECT_EQ(line_.received().find("[ESC] to exit.", sent), std::string::npos);

  line_.send("hi");
  ASSERT_TRUE(tmux_.waitFor("door", "\u00BBhi"));
  tmux_.type("door", " yo");
  ASSERT_TRUE(tmux_.waitFor("door", "\u00BBhi yo"));
  EXPECT_TRUE(line_.waitFor("\x1b[1;33mhi\x1b[1;36m yo", 5s, sent)) << "the caller sees both";

  auto rows = tmux_.screen("door");
  ASSERT_GE(rows.size(), 20u);
  EXPECT_EQ(text(rows[18]), "");
  const Row& chat = rows[19];
  ASSERT_EQ(text(chat), "\u00BBhi yo");
  EXPECT_EQ(chat[1].fg, kYellow) << "the caller's keys";
  EXPECT_EQ(chat[2].fg, kYellow);
  EXPECT_EQ(chat[4].fg, kLightCyan) << "the sysop's keys";
  EXPECT_EQ(chat[5].fg, kLightCyan);

  // Backspace takes the last character off.
  tmux_.keys("door", {"BSpace"});
  ASSERT_TRUE(tmux_.waitFor("door", "\u00BBhi y"));
  EXPECT_FALSE(tmux_.waitFor("door", "\u00BBhi yo", 300ms));

  // Esc ends the chat, clears its rows and the prompt takes it as no.
  sent = line_.received().size();
  tmux_.keys("door", {"Escape"});
  EXPECT_TRUE(line_.waitFor("N\r\n", 5s, sent));
  ASSERT_TRUE(tmux_.waitFor("door", "You turn, and run back to the realm."));
  EXPECT_FALSE(tmux_.waitFor("door", "\u00BBhi", 300ms));
  ASSERT_TRUE(line_.waitFor(kMore));
  line_.send(" ");
  EXPECT_EQ(exitCode(), 0);
  EXPECT_EQ(childrenOf(folder_.read("PLAYER.DAT"), kRich), 5);
}

// Typing past column 75 moves the unfinished word to the next row, on both sides.
TEST_F(SysopTerminal, ChatWrapsTheUnfinishedWord) {
  DropFile drop;
  drop.record = std::to_string(kRich);
  ASSERT_NO_FATAL_FAILURE(start(drop));
  ASSERT_TRUE(line_.waitFor(kEnter));
  ASSERT_TRUE(tmux_.waitFor("door", kEnterRow));
  tmux_.keys("door", {"F2"});
  ASSERT_TRUE(line_.waitFor("\xAF\x1b[1;36m"));
  std::string typed;
  for (int i = 0; i < 8; ++i) typed += "abcdefghi ";
  line_.send(typed);
  std::string words;
  for (int i = 0; i < 7; ++i) words += " abcdefghi";
  ASSERT_TRUE(tmux_.waitFor("door", "\u00BB" + words.substr(1)));
  ASSERT_TRUE(tmux_.waitFor("door", "abcdefghi", 5s));
  auto lines = tmux_.lines("door");
  ASSERT_GE(lines.size(), 21u);
  EXPECT_EQ(lines[19], "\u00BB" + words.substr(1));
  EXPECT_EQ(lines[20], "abcdefghi");
  // The caller's side: the four letters typed past the edge are taken back, a new line, and
  // the word again.
  EXPECT_TRUE(line_.waitFor("abcd\b \b\b \b\b \b\b \b\r\nabcdefghi"));
  tmux_.keys("door", {"Escape"});
  ASSERT_TRUE(line_.waitFor(kMore));
  line_.send(" ");
  EXPECT_EQ(exitCode(), 0);
}

}  // namespace
}  // namespace e2e
