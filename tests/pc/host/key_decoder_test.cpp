// Terminal bytes in, PC keys out: every sequence the keyboard knows, whole and split.
#include "pc/host/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/host/keyboard.hpp"

namespace {

using pc::detail::KeyDecoder;
namespace scan = pc::keyboard::scan;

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
      {"\x1bOP", ext(scan::F1)},    {"\x1bOQ", ext(scan::F2)},    {"\x1bOR", ext(scan::F3)},
      {"\x1bOS", ext(scan::F4)},    {"\x1b[15~", ext(scan::F5)},  {"\x1b[17~", ext(scan::F6)},
      {"\x1b[18~", ext(scan::F7)},  {"\x1b[19~", ext(scan::F8)},  {"\x1b[20~", ext(scan::F9)},
      {"\x1b[21~", ext(scan::F10)}, {"\x1b[11~", ext(scan::F1)},  {"\x1b[12~", ext(scan::F2)},
      {"\x1b[13~", ext(scan::F3)},  {"\x1b[14~", ext(scan::F4)},  {"\x1b[[A", ext(scan::F1)},
      {"\x1b[[B", ext(scan::F2)},   {"\x1b[[C", ext(scan::F3)},   {"\x1b[[D", ext(scan::F4)},
      {"\x1b[[E", ext(scan::F5)},   {"\x1b[A", ext(scan::Up)},    {"\x1b[B", ext(scan::Down)},
      {"\x1b[C", ext(scan::Right)}, {"\x1b[D", ext(scan::Left)},  {"\x1bOA", ext(scan::Up)},
      {"\x1bOB", ext(scan::Down)},  {"\x1bOC", ext(scan::Right)}, {"\x1bOD", ext(scan::Left)},
      {"\x1b[1~", ext(scan::Home)}, {"\x1b[4~", ext(scan::End)},  {"\x1b[2~", ext(scan::Ins)},
      {"\x1b[3~", ext(scan::Del)},  {"\x1b[5~", ext(scan::PgUp)}, {"\x1b[6~", ext(scan::PgDn)},
      {"\x1b[H", ext(scan::Home)},  {"\x1b[F", ext(scan::End)},   {"\x1bOH", ext(scan::Home)},
      {"\x1bOF", ext(scan::End)},   {"\x1b[1;5A", ext(scan::Up)}, {"\x1b[1;2P", ext(scan::F1)},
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
      {"aZ9 ~", {'a', 'Z', '9', ' ', '~'}},
      {"\r", {13}},
      {"\n", {13}},
      {"\r\n", {13}},  // one Enter
      {"\r\r", {13, 13}},
      {"\n\n", {13, 13}},
      {"a\r\nb\n", {'a', 13, 'b', 13}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\t\x03", {9, 3}},
      {"\x1b", {27}},               // a lone Esc, once the input pauses
      {"\x1b\x1b", {27, 27}},
      {"\x1b.", {27, '.'}},         // Esc, then a key that has no Alt of its own
      {"\x1b[99~x", {'x'}},         // unknown sequences are swallowed
      {"\x1b[24~\x1b[Z\x1bOZ", {}},  // F12, back tab, nonsense
      {"\x1b[", {}},                // unfinished at a pause: dropped
      {"\x1b[1\x1bOP", ext(scan::F1)},  // a broken sequence gives way to the next
      {"\x1b[\r", {13}},
      {std::string("\0", 1), {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Byte) {
  const std::vector<Case> cases = {
      {"\xC3\xA9", {0x82}},              // é
      {"\xE2\x96\x88", {0xDB}},          // █
      {"\xE2\x98\xBA", {0x01}},          // ☺
      {"\xC2\xA0", {0xFF}},              // no-break space
      {"\xCE\xB2", {0xE1}},              // β typed for ß
      {"\xE2\x82\xAC", {}},              // € has no glyph: dropped
      {"\xF0\x9F\x98\x80x", {'x'}},      // nor an emoji
      {"\xFFx\x80y", {'x', 'y'}},        // bytes that are no UTF-8
      {"\xC3x", {'x'}},                  // a broken character
      {"\xE0\x83\xA9", {}},              // an overlong é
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
      {"\x1b" "c", ext(46)},          {"\x1b" "C", ext(46)},  // Alt-Shift-C is Alt-C
      {"\x1bq", ext(16)},          {"\x1bp", ext(25)},          {"\x1b" "a", ext(30)},
      {"\x1bl", ext(38)},          {"\x1bz", ext(44)},          {"\x1bm", ext(50)},
      {"\x1b" "1", ext(120)},      {"\x1b" "9", ext(128)},      {"\x1b" "0", ext(129)},
      {"y\x1bny", {'y', 0, 49, 'y'}},
      {"\x1b\x1b" "c", {27, 0, 46}},  // Esc, then Alt-C
      {"\x1bOP", ext(scan::F1)},    // still a function key, not Alt-O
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
