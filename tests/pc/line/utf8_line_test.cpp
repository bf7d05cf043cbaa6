// The utf8 line option: CP437 out as UTF-8 (a form feed as a clear), the caller's UTF-8 in
// as CP437, characters split across reads.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "pc/line/utf8_input.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/serial_helpers.hpp"

namespace {

using namespace serial_helpers;

std::string decode(const std::string& in) {
  pc::line::Utf8ToCp437 d;
  std::string out;
  for (char c : in) d.feed(static_cast<std::uint8_t>(c), out);
  return out;
}

TEST(Utf8ToCp437, CharactersBecomeTheirPcBytes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {.in = "plain\r", .out = "plain\r"},
      {.in = "\xC3\xA9", .out = "\x82"},                      // é
      {.in = "\xE2\x94\x8C\xE2\x94\x80", .out = "\xDA\xC4"},  // ┌─
      {.in = "\xE2\x98\xBA", .out = "\x01"},                  // ☺ is a glyph of the code page too
      {.in = "\xE2\x82\xAC", .out = "?"},                     // € is not in the code page
      {.in = "\xF0\x9F\x98\x80!", .out = "?!"},               // nor an emoji
      {.in = "\xC3"
             "a",
       .out = "?a"},  // broken off by an ASCII byte
      {.in = "\xE2\x94"
             "\xC3\xA9",
       .out = "?\x82"},                    // broken off by the next character
      {.in = "\x80x", .out = "?x"},        // a stray continuation byte
      {.in = "\xC0\xAF", .out = "??"},     // an overlong '/' is no character
      {.in = "\xED\xA0\x80", .out = "?"},  // nor a surrogate
      {.in = "\xFF", .out = "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.out) << testing::PrintToString(c.in);
}

class Utf8Line : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  }
  void TearDown() override {
    close(sv[1]);
    pc::run::reset();
  }
  void wire(bool telnet, bool utf8) {
    pc::test::WireOptions o;
    o.telnet = telnet;
    o.utf8 = utf8;
    pc::test::wireSocket(1, sv[0], o);
    pc::hw::idle();
    if (telnet) readFor(sv[1], 15);  // the greeting
  }
  void type(const std::string& s) {
    ASSERT_EQ(write(sv[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  int sv[2] = {-1, -1};
};

TEST_F(Utf8Line, ConvertsBothWaysAndKeepsSplitCharacters) {
  wire(true, true);
  uartWrite("\xDA\xC4\xBF\f\x1b[0;32mA\r\n");
  pc::hw::idle();
  const std::string sent = "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\x1b[2J\x1b[H\x1b[0;32mA\r\n";
  EXPECT_EQ(readFor(sv[1], sent.size()), sent);
  type("x\xC3");
  EXPECT_EQ(uartReadFor(1), "x");
  type("\xA9\xE2\x82\xAC\r\n");  // the rest of é, then € and Enter
  EXPECT_EQ(uartReadFor(3), "\x82?\r");
}

// A modern terminal's Backspace sends DEL: the utf8 and the telnet line hand the PC
// Backspace; a plain line passes DEL as it came.
TEST_F(Utf8Line, DelFromTheCallerIsBackspaceOnTelnetAndUtf8Lines) {
  const struct {
    bool telnet, utf8;
    std::string typed, received;
  } cases[] = {
      {.telnet = false, .utf8 = true, .typed = "ab\x7f\b", .received = "ab\b\b"},
      {.telnet = true, .utf8 = true, .typed = "ab\x7f\xC3\xA9", .received = "ab\b\x82"},
      {.telnet = false, .utf8 = false, .typed = "ab\x7f", .received = "ab\x7f"},
      {.telnet = true, .utf8 = false, .typed = "ab\x7f", .received = "ab\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "telnet " << c.telnet << ", utf8 " << c.utf8);
    TearDown();
    SetUp();
    wire(c.telnet, c.utf8);
    type(c.typed);
    EXPECT_EQ(uartReadFor(c.received.size()), c.received);
  }
}

// Esc and a letter or digit in one read is an Alt key, which the PC does not get on any
// line; a lone Esc, one before anything else, one starting a function key's Esc O and one
// ending a read stay.
TEST_F(Utf8Line, AltKeysOfTheCallerAreLeftOut) {
  const struct {
    std::string typed, received;
  } cases[] = {
      {.typed = "a\x1b"
                "fb",
       .received = "ab"},
      {.typed = "\x1bZ\x1b"
                "7c",
       .received = "c"},
      {.typed = "\x1b\x1b"
                "fd",
       .received = "\x1b"
                   "d"},
      {.typed = "\x1b[A", .received = "\x1b[A"},
      {.typed = "\x1bOP", .received = "\x1bOP"},  // F1, not Alt-O
      {.typed = "\x1b", .received = "\x1b"},
  };
  for (bool telnet : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "telnet " << telnet << ": " << testing::PrintToString(c.typed));
      TearDown();
      SetUp();
      wire(telnet, false);
      type(c.typed);
      EXPECT_EQ(uartReadFor(c.received.size()), c.received);
    }
  }
  // Esc at the end of one read and a letter in the next: two keys.
  TearDown();
  SetUp();
  wire(false, false);
  type("\x1b");
  EXPECT_EQ(uartReadFor(1), "\x1b");
  type("f");
  EXPECT_EQ(uartReadFor(1), "f");
}

// The bytes a program sends as each kind of line puts them on the wire: the plain and
// the telnet line pass every byte but telnet's IAC, which the telnet line doubles; the
// utf8 line turns the upper half and the form feed into characters, none of them IAC.
TEST_F(Utf8Line, EachLineSendsTheBytesItsOptionsSay) {
  const struct {
    bool telnet, utf8;
    std::string sent, wire;
  } cases[] = {
      {.telnet = false, .utf8 = false, .sent = "a\xFF\x80\f", .wire = "a\xFF\x80\f"},
      {.telnet = true, .utf8 = false, .sent = "a\xFF\x80\f", .wire = "a\xFF\xFF\x80\f"},
      {.telnet = false,
       .utf8 = true,
       .sent = "a\xFF\x80\f",
       .wire = "a\xC2\xA0\xC3\x87\x1b[2J\x1b[H"},
      {.telnet = true,
       .utf8 = true,
       .sent = "a\xFF\x80\f",
       .wire = "a\xC2\xA0\xC3\x87\x1b[2J\x1b[H"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    wire(c.telnet, c.utf8);
    uartWrite(c.sent);
    pc::hw::idle();
    EXPECT_EQ(readFor(sv[1], c.wire.size()), c.wire)
        << "telnet " << c.telnet << ", utf8 " << c.utf8;
  }
}

TEST_F(Utf8Line, WithoutTheOptionTheBytesAreThePrograms) {
  wire(false, false);
  const std::string bytes = "\xDA\xC4\f\x82\x1b[2J";
  uartWrite(bytes);
  pc::hw::idle();
  EXPECT_EQ(readFor(sv[1], bytes.size()), bytes);
  type("\xC3\xA9");
  EXPECT_EQ(uartReadFor(2), "\xC3\xA9");
}

}  // namespace
