// The command line, halting and the chain of exit procedures; the host's signals as the
// program sees them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos.hpp"
#include "pc/dos/dos.hpp"
#include "pc/dos/services.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/signal_requests.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"
#include "support/scratch_folder.hpp"

namespace {

// The exit procedures and program bodies here capture nothing, so they report through globals.
// Each procedure appends its letter as it runs, and SetUp empties the string because it outlives a
// single test.
std::string order;
pc::dos::ExitProc savedA = nullptr;
pc::dos::ExitProc savedB = nullptr;

// Each procedure puts back the one it replaced, as a unit's exit procedure does.
void exitA() {
  order += 'A';
  pc::dos::exitProc() = savedA;
}
void exitB() {
  order += 'B';
  pc::dos::exitProc() = savedB;
}
// Each old value is saved before the slot is overwritten. Starting from an empty slot, savedA
// becomes null and savedB becomes exitA, so the chain runs B, then A, then stops. Saving after the
// overwrite would make a procedure put itself back.
void installAThenB() {
  savedA = pc::dos::exitProc();
  pc::dos::exitProc() = exitA;
  savedB = pc::dos::exitProc();
  pc::dos::exitProc() = exitB;
}

class ExitChain : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    order.clear();
  }
  // Nothing stays wired once the test is over.
  void TearDown() override { pc::run::reset(); }
};

TEST_F(ExitChain, TheLastInstalledRunsFirstAndEachHandsOn) {
  int code = pc::run::runInProcess({}, [] {
    installAThenB();
    pc::dos::halt(3);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(order, "BA");
  // A put back savedA, the null found when it was installed, so the whole chain has been unwound.
  EXPECT_EQ(pc::dos::exitProc(), nullptr);
}

TEST_F(ExitChain, ReturningFromTheProgramHaltsWithZero) {
  int code = pc::run::runInProcess({}, [] {
    installAThenB();
    pc::dos::core::setExitCode(9);  // left over from nothing: a normal end is 0
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(order, "BA");
}

TEST_F(ExitChain, AProcedureThatDoesNotHandOnEndsTheChain) {
  int code = pc::run::runInProcess({}, [] {
    installAThenB();
    // B writes this null into the slot instead of exitA, so the chain stops after B although A was
    // installed. The code from halt(4) still stands.
    savedB = nullptr;  // B forgets A
    pc::dos::halt(4);
  });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(order, "B");
}

int codeSeenByA = -1;
// The hand-on comes before the halt because the nested halt carries on with whatever the slot
// holds at that moment, and that has to be A.
void exitBHalting() {
  order += 'B';
  pc::dos::exitProc() = savedB;
  pc::dos::halt(9);
}
// Puts nothing back, yet the test expects a single A. That holds only if the slot is emptied
// before a procedure is called.
void exitAReadingCode() {
  order += 'A';
  codeSeenByA = pc::dos::exitCode();
}

TEST_F(ExitChain, AHaltInsideAnExitProcedureSetsTheCodeAndTheChainGoesOn) {
  codeSeenByA = -1;
  int code = pc::run::runInProcess({}, [] {
    pc::dos::exitProc() = exitAReadingCode;
    savedB = pc::dos::exitProc();
    pc::dos::exitProc() = exitBHalting;
    // The 2 lasts until B halts with 9. A then runs and reads 9, and the run returns 9 as well.
    pc::dos::halt(2);
  });
  EXPECT_EQ(code, 9);
  EXPECT_EQ(order, "BA");
  EXPECT_EQ(codeSeenByA, 9);
}

TEST_F(ExitChain, DosTerminateHaltsWithAl) {
  int code = pc::run::runInProcess({}, [] {
    pc::hw::Registers r;
    // The high byte, 4Ch in AH, selects the terminate function. The low byte, 05h in AL, is the
    // exit code, hence 5.
    r.ax = 0x4C05;
    pc::hw::intr(0x21, r);
    ADD_FAILURE() << "function 4Ch returned";
  });
  EXPECT_EQ(code, 5);
}

TEST_F(ExitChain, CommandLine) {
  // Static, so that the captureless program body can fill them in and the checks can read them
  // after the run.
  static int count = -1;
  static std::string p0, p1, p2, p3, pNeg;
  pc::run::runInProcess({"1", "C:\\LORD"}, [] {
    count = pc::dos::paramCount();
    p0 = pc::dos::paramStr(0);
    p1 = pc::dos::paramStr(1);
    p2 = pc::dos::paramStr(2);
    p3 = pc::dos::paramStr(3);
    pNeg = pc::dos::paramStr(-1);
  });
  // The program's own name is parameter 0 and is not counted. Indexes outside 0 to 2 give an empty
  // string, not an error.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(p0, "PROGRAM");
  EXPECT_EQ(p1, "1");
  EXPECT_EQ(p2, "C:\\LORD");
  EXPECT_EQ(p3, "");
  EXPECT_EQ(pNeg, "");
}

// ---- signals: what the handler records is acted on at the next delivery point ----

TEST_F(ExitChain, TerminationHaltsWithZeroAtTheNextDeliveryPointThroughTheChain) {
  static bool before = false, after = false;
  int code = pc::run::runInProcess({}, [] {
    installAThenB();
    pc::hw::core::onSignal(SIGTERM);
    pc::hw::FlagState f = pc::hw::saveAndDisable();
    pc::hw::tickCount();  // the flag is off: no delivery, the program goes on
    before = true;
    // Turning the flag back on is itself a delivery point, so the halt happens inside this call
    // and the next line is not reached.
    pc::hw::restoreFlags(f);
    after = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_EQ(order, "BA");
}

TEST_F(ExitChain, InterruptFromTheKeyboardHaltsToo) {
  static bool reached = false;
  // A static keeps its value if the test is repeated in one process, so it is set again.
  reached = false;
  int code = pc::run::runInProcess({}, [] {
    pc::hw::core::onSignal(SIGINT);
    pc::hw::idle();
    reached = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(reached);
}

pc::dos::ExitProc savedW = nullptr;
// The W before the tick and the w after it show that the tick returned: with the second request
// pending, "WwA" means the procedure finished and A still had its turn.
void exitWaiting() {
  order += 'W';
  pc::hw::core::onSignal(SIGTERM);
  pc::hw::tickCount();  // the shutdown is not cut short by a second request
  order += 'w';
  pc::dos::exitProc() = savedW;
}

TEST_F(ExitChain, TerminationDuringTheExitChainDoesNotCutItShort) {
  int code = pc::run::runInProcess({}, [] {
    savedA = nullptr;
    pc::dos::exitProc() = exitA;
    savedW = pc::dos::exitProc();
    pc::dos::exitProc() = exitWaiting;
    pc::dos::halt(6);
  });
  EXPECT_EQ(code, 6);
  EXPECT_EQ(order, "WwA");
}

// The tick outside a program must not use up the request, and starting the program must not clear
// it. The first tick inside then halts with 0.
TEST_F(ExitChain, TerminationWithNoProgramRunningWaitsForOne) {
  pc::hw::core::onSignal(SIGTERM);
  pc::hw::tickCount();  // nothing to halt
  static bool reached = false;
  reached = false;
  int code = pc::run::runInProcess({}, [] {
    pc::hw::tickCount();
    reached = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(reached);
}

TEST_F(ExitChain, UserSignalWritesTheScreenFile) {
  const support::ScratchFolder scratch("pc_screen");
  const std::filesystem::path file = scratch / "screen.txt";
  pc::config::Settings s;
  s.screen = file.string();
  // SetUp has already reset the machine with default settings, so a second reset is needed to
  // bring in the screen file's path.
  pc::run::reset(s);
  pc::hw::core::onSignal(SIGUSR1);
  // Recording the signal writes nothing. The file may appear only at the tick below.
  EXPECT_FALSE(std::filesystem::exists(file));
  pc::hw::tickCount();
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 51);  // 25 of text, an empty one, 25 of attributes
}

TEST_F(ExitChain, HangupDropsTheCarrierOfEveryLine) {
  pc::test::ScriptedLine& one = pc::test::wireScriptedLine(1);
  pc::test::ScriptedLine& two = pc::test::wireScriptedLine(2);
  ASSERT_TRUE(one.carrier());
  pc::hw::core::onSignal(SIGHUP);
  pc::hw::tickCount();
  EXPECT_FALSE(one.carrier());
  EXPECT_FALSE(two.carrier());
}

}  // namespace
