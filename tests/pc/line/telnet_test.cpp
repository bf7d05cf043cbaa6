// The telnet option: the filter's decoding and negotiation, and a line speaking it over a
// socketpair.
#include "pc/line/telnet.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/serial_helpers.hpp"

namespace {

using namespace serial_helpers;

const std::string IAC = "\xFF";
// Builds a three-byte command. 251 is WILL, 252 WONT, 253 DO and 254 DONT, so cmd(253, 24) is FF
// FD 18.
std::string cmd(int c, int opt) { return IAC + static_cast<char>(c) + static_cast<char>(opt); }

TEST(TelnetFilter, DecodesDataAndAnswersNegotiation) {
  // The CR case gives its length, 9, because the text holds a NUL that would otherwise cut it
  // short. In the subnegotiation case the doubled IAC is an escaped data byte and does not end the
  // block, so "q" is skipped as well; only IAC F0 ends it.
  const struct {
    std::string in;
    std::string data;
    std::string reply;
  } cases[] = {
      {.in = "plain", .data = "plain", .reply = ""},
      {.in = "a" + IAC + IAC + "b",
       .data = "a\xFF"
               "b",
       .reply = ""},
      // Enter as CR LF, CR NUL
      {.in = std::string("x\r\ny\r\0z\rw", 9), .data = "x\ry\rz\rw", .reply = ""},
      // DO TTYPE: WONT
      {.in = cmd(253, 24) + "t", .data = "t", .reply = cmd(252, 24)},
      // WILL NAWS: DONT
      {.in = cmd(251, 31), .data = "", .reply = cmd(254, 31)},
      // subnegotiation skipped
      {.in = IAC + "\xFA\x18\x01" + IAC + IAC + "q" + IAC +
             "\xF0"
             "d",
       .data = "d",
       .reply = ""},
      // NOP
      {.in = IAC + "\xF1"
                   "n",
       .data = "n",
       .reply = ""},
      // DO SGA, not offered yet: WILL
      {.in = cmd(253, 3), .data = "", .reply = cmd(251, 3)},
      // WILL BINARY: DO
      {.in = cmd(251, 0), .data = "", .reply = cmd(253, 0)},
  };
  for (const auto& c : cases) {
    // A new filter for each case, so no option state or half-read sequence carries over. None has
    // sent its greeting, which is why DO SGA still gets a WILL here.
    pc::line::TelnetFilter f;
    std::string data, reply;
    f.receive(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size(), data, reply);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(reply, c.reply);
  }
}

TEST(TelnetFilter, AnswersToOurOffersNeedNoReplyAndSplitSequencesDecode) {
  pc::line::TelnetFilter f;
  EXPECT_EQ(f.greeting(), cmd(251, 1) + cmd(251, 3) + cmd(251, 0) + cmd(253, 0) + cmd(253, 3));
  std::string data, reply;
  auto feed = [&](const std::string& s) {
    f.receive(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), data, reply);
  };
  // The same DO SGA that is answered in the test above stays silent here, since the greeting has
  // already offered it. Answering confirmations could set two ends replying to each other forever.
  feed(cmd(253, 1) + cmd(253, 3) + cmd(251, 0));
  EXPECT_EQ(reply, "") << "confirmations";
  feed(cmd(254, 1));
  EXPECT_EQ(reply, cmd(252, 1)) << "DONT ECHO after we do it: WONT";
  reply.clear();
  // Echo was just turned off, so this DO is a fresh request and not a confirmation.
  feed(cmd(253, 1));
  EXPECT_EQ(reply, cmd(251, 1));
  reply.clear();
  // The CR and its LF come in separate calls, so the filter has to remember the CR to drop the LF.
  feed("a\r");
  feed("\n");
  feed(IAC);  // IAC IAC split over two reads
  feed(IAC);
  feed(IAC);  // IAC DO 5 in three pieces
  feed("\xFD");
  feed("\x05");
  EXPECT_EQ(data, "a\r\xFF");
  EXPECT_EQ(reply, cmd(252, 5));
}

TEST(TelnetLine, EscapesBothWaysOverASocket) {
  pc::run::reset();
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pc::test::WireOptions o;
  o.telnet = true;
  pc::test::wireSocket(1, sv[0], o);
  pc::hw::idle();
  // Five commands of three bytes. Reading them all here leaves only later output for the last
  // check.
  EXPECT_EQ(readFor(sv[1], 15),
            cmd(251, 1) + cmd(251, 3) + cmd(251, 0) + cmd(253, 0) + cmd(253, 3));
  // The five data bytes are a, FF, b, CR and c: the LF, the DO and the subnegotiation vanish from
  // the stream.
  const std::string caller =
      "a" + IAC + IAC + "b\r\n" + cmd(253, 24) + IAC + "\xFA\x18\x01" + IAC + "\xF0" + "c";
  ASSERT_EQ(write(sv[1], caller.data(), caller.size()), static_cast<ssize_t>(caller.size()));
  EXPECT_EQ(uartReadFor(5),
            "a\xFF"
            "b\rc");
  uartWrite("\xFFz");
  pc::hw::idle();
  // Three bytes of WONT for the caller's DO 24, ahead of the program's two bytes, which take three
  // on the wire because 0xFF is doubled.
  EXPECT_EQ(readFor(sv[1], 6), cmd(252, 24) + IAC + IAC + "z");
  close(sv[1]);
  pc::run::reset();
}

}  // namespace
