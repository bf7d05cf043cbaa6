/*
 * Scripted byte strings are played through the ANSI interpreter and the console they leave behind
 * is compared with what each script expects. For each script, runScripts calls prepare, feed and
 * check in that order; a test may also call the three itself to look at more state before the next
 * reset. The two counters are shared by the hooks and check, so a result holds only for the bytes
 * fed since the last resetAll.
 */
#include "ansi/harness.hpp"

#include "ansi/ansi.hpp"
#include "module/program_state.hpp"
#include "pc/console/console.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace ansitest {

namespace con = pc::console;

namespace {
int clears = 0;
int bells = 0;
void countClear() { ++clears; }
void countBell() { ++bells; }
}  // namespace

int clearCount() { return clears; }
int bellCount() { return bells; }

void resetAll() {
  pc::run::reset();
  resetProgramState();
  clears = bells = 0;
  // The hooks go in after resetProgramState, so that the reset cannot undo them.
  ansi.clearHook = countClear;
  ansi.bellHook = countBell;
}

void prepare(const Script& s) {
  resetAll();
  if (s.filled)
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) con::putCell(c, r, '#', 0x07);
  con::window(s.x1, s.y1, s.x2, s.y2);
  con::setTextAttr(static_cast<std::uint8_t>(s.startAttr));
  // The cursor goes last because startX and startY count from the window set just above.
  con::gotoXY(s.startX, s.startY);
}

void feed(const std::string& bytes) {
  for (char c : bytes) ansiFeed(nullptr, static_cast<std::uint8_t>(c));
}

void check(const Script& s) {
  EXPECT_EQ(con::whereX(), s.whereX) << "cursor column";
  EXPECT_EQ(con::whereY(), s.whereY) << "cursor row";
  EXPECT_EQ(con::textAttr(), s.attr) << "attribute";
  EXPECT_EQ(clears, s.clears) << "clearHook calls";
  EXPECT_EQ(bells, s.bells) << "bellHook calls";
  EXPECT_EQ(ansi.ansiState, AnsiText) << "parser back in text state";
  for (const Cells& e : s.expect) {
    std::string got;
    // Text "ab" at column 5 reads columns 5 and 6. The characters are gathered first, so a
    // mismatch shows the whole run.
    for (std::size_t i = 0; i < e.text.size(); ++i) {
      const con::Cell cell = con::cell(e.col + static_cast<int>(i), e.row);
      got.push_back(static_cast<char>(cell.ch));
      if (e.attr >= 0) {
        EXPECT_EQ(cell.attr, e.attr)
            << "attribute at column " << e.col + static_cast<int>(i) << ", row " << e.row;
      }
    }
    EXPECT_EQ(got, e.text) << "cells from column " << e.col << ", row " << e.row;
  }
}

void runScripts(const std::vector<Script>& scripts) {
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    prepare(s);
    feed(s.bytes);
    check(s);
  }
}

}  // namespace ansitest
