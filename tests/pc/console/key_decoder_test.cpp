// Terminal bytes in, PC keys out: every sequence the keyboard knows, whole and split.
#include "pc/console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/console/keyboard.hpp"

namespace {

using pc::console::detail::KeyDecoder;
namespace scan = pc::console::scan;

std::vector<int> decode(const std::string& bytes) {
  KeyDecoder d;
  KeyDecoder::Keys out;
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), out);
  d.flush(out);
  return {out.begin(), out.end()};
}

std::vector<int> ext(int code) { return {0, code}; }

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoder, EscapeSequencesBecomeExtendedKeys) {
  const std::vector<Case> cases = {
      {.bytes = "\x1bOP", .keys = ext(scan::F1)},    {.bytes = "\x1bOQ", .keys = ext(scan::F2)},
      {.bytes = "\x1bOR", .keys = ext(scan::F3)},    {.bytes = "\x1bOS", .keys = ext(scan::F4)},
      {.bytes = "\x1b[15~", .keys = ext(scan::F5)},  {.bytes = "\x1b[17~", .keys = ext(scan::F6)},
      {.bytes = "\x1b[18~", .keys = ext(scan::F7)},  {.bytes = "\x1b[19~", .keys = ext(scan::F8)},
      {.bytes = "\x1b[20~", .keys = ext(scan::F9)},  {.bytes = "\x1b[21~", .keys = ext(scan::F10)},
      {.bytes = "\x1b[11~", .keys = ext(scan::F1)},  {.bytes = "\x1b[12~", .keys = ext(scan::F2)},
      {.bytes = "\x1b[13~", .keys = ext(scan::F3)},  {.bytes = "\x1b[14~", .keys = ext(scan::F4)},
      {.bytes = "\x1b[[A", .keys = ext(scan::F1)},   {.bytes = "\x1b[[B", .keys = ext(scan::F2)},
      {.bytes = "\x1b[[C", .keys = ext(scan::F3)},   {.bytes = "\x1b[[D", .keys = ext(scan::F4)},
      {.bytes = "\x1b[[E", .keys = ext(scan::F5)},   {.bytes = "\x1b[A", .keys = ext(scan::Up)},
      {.bytes = "\x1b[B", .keys = ext(scan::Down)},  {.bytes = "\x1b[C", .keys = ext(scan::Right)},
      {.bytes = "\x1b[D", .keys = ext(scan::Left)},  {.bytes = "\x1bOA", .keys = ext(scan::Up)},
      {.bytes = "\x1bOB", .keys = ext(scan::Down)},  {.bytes = "\x1bOC", .keys = ext(scan::Right)},
      {.bytes = "\x1bOD", .keys = ext(scan::Left)},  {.bytes = "\x1b[1~", .keys = ext(scan::Home)},
      {.bytes = "\x1b[4~", .keys = ext(scan::End)},  {.bytes = "\x1b[2~", .keys = ext(scan::Ins)},
      {.bytes = "\x1b[3~", .keys = ext(scan::Del)},  {.bytes = "\x1b[5~", .keys = ext(scan::PgUp)},
      {.bytes = "\x1b[6~", .keys = ext(scan::PgDn)}, {.bytes = "\x1b[H", .keys = ext(scan::Home)},
      {.bytes = "\x1b[F", .keys = ext(scan::End)},   {.bytes = "\x1bOH", .keys = ext(scan::Home)},
      {.bytes = "\x1bOF", .keys = ext(scan::End)},   {.bytes = "\x1b[1;5A", .keys = ext(scan::Up)},
      {.bytes = "\x1b[1;2P", .keys = ext(scan::F1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
    // Split after every byte, with other keys around it: the same keys.
    KeyDecoder d;
    KeyDecoder::Keys out;
    for (char b : "a" + c.bytes + "b") d.feed(static_cast<std::uint8_t>(b), out);
    std::vector<int> expect{'a'};
    expect.insert(expect.end(), c.keys.begin(), c.keys.end());
    expect.push_back('b');
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), expect);
  }
}

TEST(KeyDecoder, PlainBytesEnterBackspaceAndEsc) {
  const std::vector<Case> cases = {
      {.bytes = "aZ9 ~", .keys = {'a', 'Z', '9', ' ', '~'}},
      {.bytes = "\r", .keys = {13}},
      {.bytes = "\n", .keys = {13}},
      {.bytes = "\r\n", .keys = {13}},  // one Enter
      {.bytes = "\r\r", .keys = {13, 13}},
      {.bytes = "\n\n", .keys = {13, 13}},
      {.bytes = "a\r\nb\n", .keys = {'a', 13, 'b', 13}},
      {.bytes = "\x7f", .keys = {8}},
      {.bytes = "\b", .keys = {8}},
      {.bytes = "\t\x03", .keys = {9, 3}},
      {.bytes = "\x1b", .keys = {27}},  // a lone Esc, once the input pauses
      {.bytes = "\x1b\x1b", .keys = {27, 27}},
      {.bytes = "\x1b.", .keys = {27, '.'}},          // Esc, then a key that has no Alt of its own
      {.bytes = "\x1b[99~x", .keys = {'x'}},          // unknown sequences are swallowed
      {.bytes = "\x1b[24~\x1b[Z\x1bOZ", .keys = {}},  // F12, back tab, nonsense
      {.bytes = "\x1b[", .keys = {}},                 // unfinished at a pause: dropped
      {.bytes = "\x1b[1\x1bOP", .keys = ext(scan::F1)},  // a broken sequence gives way to the next
      {.bytes = "\x1b[\r", .keys = {13}},
      {.bytes = std::string("\0", 1), .keys = {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Byte) {
  const std::vector<Case> cases = {
      {.bytes = "\xC3\xA9", .keys = {0x82}},          // é
      {.bytes = "\xE2\x96\x88", .keys = {0xDB}},      // █
      {.bytes = "\xE2\x98\xBA", .keys = {0x01}},      // ☺
      {.bytes = "\xC2\xA0", .keys = {0xFF}},          // no-break space
      {.bytes = "\xCE\xB2", .keys = {0xE1}},          // β typed for ß
      {.bytes = "\xE2\x82\xAC", .keys = {}},          // € has no glyph: dropped
      {.bytes = "\xF0\x9F\x98\x80x", .keys = {'x'}},  // nor an emoji
      {.bytes = "\xFFx\x80y", .keys = {'x', 'y'}},    // bytes that are no UTF-8
      {.bytes = "\xC3x", .keys = {'x'}},              // a broken character
      {.bytes = "\xE0\x83\xA9", .keys = {}},          // an overlong é
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

// Terminals send Alt and a key as Esc and the key in one write: the PC's Alt key, 0 and
// the scan code of the key (Alt and a digit has codes of its own). Esc typed on its own,
// with the letter in a later read, is the two keys.
TEST(KeyDecoder, EscAndALetterInOneReadIsThePcAltKey) {
  const std::vector<Case> cases = {
      {.bytes = "\x1b"
                "c",
       .keys = ext(46)},
      {.bytes = "\x1b"
                "C",
       .keys = ext(46)},  // Alt-Shift-C is Alt-C
      {.bytes = "\x1bq", .keys = ext(16)},
      {.bytes = "\x1bp", .keys = ext(25)},
      {.bytes = "\x1b"
                "a",
       .keys = ext(30)},
      {.bytes = "\x1bl", .keys = ext(38)},
      {.bytes = "\x1bz", .keys = ext(44)},
      {.bytes = "\x1bm", .keys = ext(50)},
      {.bytes = "\x1b"
                "1",
       .keys = ext(120)},
      {.bytes = "\x1b"
                "9",
       .keys = ext(128)},
      {.bytes = "\x1b"
                "0",
       .keys = ext(129)},
      {.bytes = "y\x1bny", .keys = {'y', 0, 49, 'y'}},
      {.bytes = "\x1b\x1b"
                "c",
       .keys = {27, 0, 46}},                       // Esc, then Alt-C
      {.bytes = "\x1bOP", .keys = ext(scan::F1)},  // still a function key, not Alt-O
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }

  KeyDecoder d;
  KeyDecoder::Keys out;
  d.feed(0x1b, out);
  d.readEnded();
  d.feed('c', out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{27, 'c'}));
  // A sequence split across reads is still the one key.
  out.clear();
  d.feed(0x1b, out);
  d.readEnded();
  d.feed('[', out);
  d.feed('A', out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), ext(scan::Up));
}

TEST(KeyDecoder, PendingUntilFlushedAcrossFeeds) {
  KeyDecoder d;
  KeyDecoder::Keys out;
  d.feed(0x1b, out);
  EXPECT_TRUE(d.pending());
  EXPECT_TRUE(out.empty());
  d.feed('[', out);
  d.feed('1', out);
  EXPECT_TRUE(out.empty());
  d.feed('9', out);
  d.feed('~', out);
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), ext(scan::F8));

  out.clear();
  d.feed(0x1b, out);
  d.flush(out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), std::vector<int>{27});
  d.feed('A', out);  // after the pause, an ordinary key
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{27, 'A'}));
}

}  // namespace
