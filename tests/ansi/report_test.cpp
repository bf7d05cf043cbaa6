// The answer to a cursor position request.
#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi.hpp"
#include "ansi/harness.hpp"
#include "pc/console/console.hpp"

// Joined to the literal after it by the compiler. As a literal of its own, the hex escape cannot
// swallow a following hex digit.
#define E "\x1b"

namespace {

std::string sent;
ComPortRef sentOn = nullptr;
void recordReply(ComPortRef port, std::uint8_t c) {
  sent.push_back(static_cast<char>(c));
  sentOn = port;
}
// Records first, then sets the status, so the byte that failed still appears in sent.
void failingReply(ComPortRef port, std::uint8_t c) {
  recordReply(port, c);
  commLink.ComStatus = 3;
}

// Lends only an address: no ComPort is built here, so tests may compare the pointer but not read
// through it.
alignas(8) unsigned char portStorage[64];
ComPortRef testPort() { return reinterpret_cast<ComPortRef>(portStorage); }

void feedOn(ComPortRef port, const std::string& bytes) {
  for (char c : bytes) ansiFeed(port, static_cast<std::uint8_t>(c));
}

class AnsiReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // NothingWithoutReplyOrPort relies on this reset leaving AnsiReply unset.
    ansitest::resetAll();
    sent.clear();
    sentOn = nullptr;
  }
};

TEST_F(AnsiReport, SendsRowAndColumnOnThePort) {
  commLink.AnsiReply = recordReply;
  // gotoXY takes the column first, while the reply gives the row first: (12, 5) becomes 5;12.
  pc::console::gotoXY(12, 5);
  feedOn(testPort(), E "[6n");
  EXPECT_EQ(sent, E "[5;12R");
  EXPECT_EQ(sentOn, testPort());
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(pc::console::whereX(), 12);  // nothing shown
}

TEST_F(AnsiReport, PositionIsWindowRelative) {
  commLink.AnsiReply = recordReply;
  pc::console::window(11, 6, 50, 20);
  // Screen column 13, row 9; the reply must still say row 4, column 3.
  pc::console::gotoXY(3, 4);
  feedOn(testPort(), E "[6n");
  EXPECT_EQ(sent, E "[4;3R");
}

TEST_F(AnsiReport, OtherStatusRequestsSendNothing) {
  commLink.AnsiReply = recordReply;
  feedOn(testPort(), E "[5n" E "[n");
  EXPECT_EQ(sent, "");
}

TEST_F(AnsiReport, NothingWithoutReplyOrPort) {
  feedOn(testPort(), E "[6n");  // AnsiReply unset
  commLink.AnsiReply = recordReply;
  feedOn(nullptr, E "[6n");  // no port
  EXPECT_EQ(sent, "");
  EXPECT_EQ(pc::console::whereX(), 1);
  // The cell stays blank, so an unanswered request is swallowed and not shown as text.
  EXPECT_EQ(pc::console::cell(1, 1).ch, ' ');
}

TEST_F(AnsiReport, StopsWhenTheReplyFails) {
  commLink.AnsiReply = failingReply;
  pc::console::gotoXY(80, 25);
  feedOn(testPort(), E "[6n");
  // A full reply would be eight bytes, ending in 25;80R; the failure on the first stops the rest.
  EXPECT_EQ(sent, E);
  EXPECT_EQ(commLink.ComStatus, 3);
}

}  // namespace
