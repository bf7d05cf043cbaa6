// The stream console: what reaches standard output for what the program writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pc/console/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/line/cp437.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace {

namespace con = pc::console;

// The same writes for the recorded output and for a stream display on standard output.
void writeSample() {
  con::write("Hi \x01\x03\xDB\xB3\xE1\x7F");
  con::writeChar(7);
  con::write("ab\bc\r\n\t\x1b[31m");
  con::putCell(70, 20, 'Z', 0x1F);  // direct writes are not streamed
  con::gotoXY(5, 5);
  con::clrEol();
  con::clrScr();
  con::write("after");
  con::textMode(con::mode::CO80);
}

const std::string SampleOutput =
    "Hi \u263A\u2665\u2588\u2502\u00DF\u2302\aab\bc\r\n\u25CB\u2190[31m\fafter\f";

TEST(StreamOutput, RecordedAsAStreamConsoleWouldPrintIt) {
  pc::run::reset();
  writeSample();
  EXPECT_EQ(pc::test::consoleOutput(), SampleOutput);
  pc::run::reset();
  EXPECT_EQ(pc::test::consoleOutput(), "");
}

// What a stream display on standard output (a pipe) writes for `writes`, then "tail"
// after a flush, up to its shutdown.
std::string streamedToStandardOutput(void (*writes)()) {
  pc::run::reset();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  std::fflush(stdout);
  int savedOut = dup(STDOUT_FILENO);
  if (savedOut < 0 || dup2(pipeFds[1], STDOUT_FILENO) < 0) {
    ADD_FAILURE() << "dup";
    return {};
  }
  close(pipeFds[1]);

  std::string error;
  // Keys from an empty file, so that standard input is left alone.
  bool booted = pc::console::detail::consoleBoot(pc::config::ConsoleKind::Stream,
                                                 pc::config::VideoKind::Color, "/dev/null", error);
  if (booted) {
    writes();
    pc::console::detail::consoleFlush();
    con::write("tail");
    pc::console::detail::consoleShutdown();  // flushes the rest
  }
  dup2(savedOut, STDOUT_FILENO);
  close(savedOut);
  EXPECT_TRUE(booted) << error;

  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  return got;
}

TEST(StreamOutput, StreamDisplayWritesToStandardOutput) {
  EXPECT_EQ(streamedToStandardOutput(writeSample), SampleOutput + "tail");
}

// Characters one at a time and glyphs of several bytes, across the display's buffer many
// times over (within what the pipe holds unread).
TEST(StreamOutput, LongOutputComesWholeAcrossTheBuffer) {
  const auto writeLong = [] {
    for (int i = 0; i < 9000; ++i) con::writeChar(i % 7 == 0 ? 0xDB : 'a' + i % 26);
    con::write(std::string(5000, '\xB3'));
  };
  const std::string got = streamedToStandardOutput(writeLong);
  std::string want;
  for (int i = 0; i < 9000; ++i)
    want += i % 7 == 0 ? std::string("\u2588") : std::string(1, static_cast<char>('a' + i % 26));
  for (int i = 0; i < 5000; ++i) want += "\u2502";
  EXPECT_EQ(got, want + "tail");
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  const std::pair<int, char32_t> known[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
      {0x0A, U'\u25D9'}, {0x10, U'\u25BA'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {'A', U'A'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'},
      {0xDB, U'\u2588'}, {0xE3, U'\u03C0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (auto [byte, code] : known)
    EXPECT_EQ(pc::line::cp437ToUnicode(static_cast<std::uint8_t>(byte)), code) << byte;
  // And each glyph leads back to its byte, so typed glyphs read as what the screen shows.
  for (int b = 1; b < 256; ++b) {
    auto back = pc::line::unicodeToCp437(pc::line::cp437ToUnicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(pc::line::cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
}

}  // namespace
