// Environment detection under each DOS personality of the PC, the time-slice call each
// environment gets, and the cursor shape per video adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/config/settings.hpp"
#include "pc/hw/cpu.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Every call of the watched interrupts, as "INT:AX", passed on to the PC's own handler.
std::vector<std::string> calls;
// The handlers in place before the tests hooked in, by interrupt number. An entry must be filled
// before its hook can run.
pc::hw::Vector original[256];

// Logs AX before passing the call on, since the handler may put its answer in the same register.
void note(std::uint8_t n, pc::hw::Registers& r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X:%04X", n, r.ax);
  calls.emplace_back(buf);
  if (original[n] != nullptr) original[n](r);
}
// A handler receives only the registers, so the interrupt number is built into the function as N.
template <std::uint8_t N>
void watcher(pc::hw::Registers& r) {
  note(N, r);
}
// The old vector must be read before the new one is set. Watching the same interrupt twice without
// a fresh vector would save the watcher as its own original, and note would then call itself
// without end.
template <std::uint8_t N>
void watch() {
  original[N] = pc::hw::getIntVec(N);
  pc::hw::setIntVec(N, watcher<N>);
}

// One simulated system and what is expected of it: the kind number, the four flags, and the exact
// interrupt calls in order.
struct Personality {
  pc::config::DosKind dos;
  const char* name;
  std::uint8_t kind;
  bool os2, desqview, windows, nt;
  std::vector<std::string> detectCalls;
  std::vector<std::string> sliceCalls;  // with the late DESQview check made
};

class EnvironmentDetection : public DoorTest, public ::testing::WithParamInterface<Personality> {};

TEST_P(EnvironmentDetection, DetectsAndGivesUpTheSliceItsWay) {
  const Personality& p = GetParam();
  settings.dos = p.dos;
  boot();
  // The watchers go in after boot and an empty log, so only the calls of the detection are
  // compared.
  calls.clear();
  watch<0x21>();
  watch<0x2F>();
  watch<0x15>();
  watch<0x28>();
  detectMultitasker();
  EXPECT_EQ(environment.environmentKind, p.kind);
  EXPECT_EQ(environment.os2Flag, p.os2);
  EXPECT_EQ(environment.desqviewFlag, p.desqview);
  EXPECT_EQ(environment.windowsFlag, p.windows);
  EXPECT_EQ(environment.ntFlag, p.nt);
  EXPECT_EQ(calls, p.detectCalls);
  if (p.desqview) {  // before the late check the DESQview pause does nothing
    calls.clear();
    giveUpTimeSlice();
    // The pause must make no interrupt call at all until detectDesqviewApi has run.
    EXPECT_TRUE(calls.empty());
  }
  detectDesqviewApi();
  // The late check runs for every personality but sets its flag only under DESQview.
  EXPECT_EQ(environment.desqviewApi, p.desqview);
  calls.clear();
  giveUpTimeSlice();
  EXPECT_EQ(calls, p.sliceCalls);
}

// The full series: DOS version, the DESQview check hidden in the set-date call, Windows enhanced
// mode, and the true DOS version.
const std::vector<std::string> dosTests = {"21:3000", "21:2B01", "2F:1600", "21:3306"};

// The series stops at the first hit: OS/2 is known from the version call, DESQview from the second
// and Windows 3 from the third. NT shows only in the fourth, and DOS 3 ends after the third with
// kind 0. For the slice, 2F:1680 is the general release call and 28 the DOS idle interrupt, and
// OS/2 gets both. DESQview's pause, 15:1000, is wrapped in the calls that switch to its own stack
// and back.
INSTANTIATE_TEST_SUITE_P(
    Personalities, EnvironmentDetection,
    ::testing::Values(Personality{.dos = pc::config::DosKind::Dos3,
                                  .name = "dos3",
                                  .kind = 0,
                                  .os2 = false,
                                  .desqview = false,
                                  .windows = false,
                                  .nt = false,
                                  .detectCalls = {"21:3000", "21:2B01", "2F:1600"},
                                  .sliceCalls = {"28:0000"}},
                      Personality{.dos = pc::config::DosKind::Dos5,
                                  .name = "dos5",
                                  .kind = 5,
                                  .os2 = false,
                                  .desqview = false,
                                  .windows = false,
                                  .nt = false,
                                  .detectCalls = dosTests,
                                  .sliceCalls = {"2F:1680"}},
                      Personality{.dos = pc::config::DosKind::Dos6,
                                  .name = "dos6",
                                  .kind = 5,
                                  .os2 = false,
                                  .desqview = false,
                                  .windows = false,
                                  .nt = false,
                                  .detectCalls = dosTests,
                                  .sliceCalls = {"2F:1680"}},
                      Personality{.dos = pc::config::DosKind::Nt,
                                  .name = "nt",
                                  .kind = 4,
                                  .os2 = false,
                                  .desqview = false,
                                  .windows = false,
                                  .nt = true,
                                  .detectCalls = dosTests,
                                  .sliceCalls = {"2F:1680"}},
                      Personality{.dos = pc::config::DosKind::Win3,
                                  .name = "win3",
                                  .kind = 2,
                                  .os2 = false,
                                  .desqview = false,
                                  .windows = true,
                                  .nt = false,
                                  .detectCalls = {"21:3000", "21:2B01", "2F:1600"},
                                  .sliceCalls = {"2F:1680"}},
                      Personality{.dos = pc::config::DosKind::Os2,
                                  .name = "os2",
                                  .kind = 3,
                                  .os2 = true,
                                  .desqview = false,
                                  .windows = false,
                                  .nt = false,
                                  .detectCalls = {"21:3000"},
                                  .sliceCalls = {"2F:1680", "28:0000"}},
                      Personality{.dos = pc::config::DosKind::Desqview,
                                  .name = "desqview",
                                  .kind = 1,
                                  .os2 = false,
                                  .desqview = true,
                                  .windows = false,
                                  .nt = false,
                                  .detectCalls = {"21:3000", "21:2B01"},
                                  .sliceCalls = {"15:101A", "15:1000", "15:1025"}}),
    [](const auto& info) { return std::string(info.param.name); });

// first and last are the cursor's scan lines, counted from 0 at the top of the character cell.
struct Adapter {
  pc::config::VideoKind video;
  const char* name;
  int first, last;
};

class CursorShape : public DoorTest, public ::testing::WithParamInterface<Adapter> {};

// -1 means no call has come yet, as a 16-bit CX cannot hold it.
int cursorCx = -1;
// Function 01 of INT 10 sets the cursor shape, with the first line in CH and the last in CL. Only
// the latest call is kept, and every call still reaches the BIOS.
void recordCursor(pc::hw::Registers& r) {
  if (r.ah() == 0x01) cursorCx = r.cx;
  original[0x10](r);
}

TEST_P(CursorShape, LastTwoScanLinesOfTheCell) {
  settings.video = GetParam().video;
  boot();
  // Saved after boot and before the hook, because recordCursor calls it without a null check.
  original[0x10] = pc::hw::getIntVec(0x10);
  pc::hw::setIntVec(0x10, recordCursor);
  cursorCx = -1;
  restoreCursorShape();
  // For the VGA that is 14 << 8 | 15, hex 0E0F.
  EXPECT_EQ(cursorCx, GetParam().first << 8 | GetParam().last);
}

// The cells are 16 lines high on the VGA, 8 on the CGA, 14 on the MDA and 8 again in 50-line mode,
// so the shape has to follow the adapter and the mode.
INSTANTIATE_TEST_SUITE_P(
    Adapters, CursorShape,
    ::testing::Values(
        Adapter{.video = pc::config::VideoKind::Color, .name = "vga", .first = 14, .last = 15},
        Adapter{.video = pc::config::VideoKind::Cga, .name = "cga", .first = 6, .last = 7},
        Adapter{.video = pc::config::VideoKind::Mda, .name = "mda", .first = 12, .last = 13},
        Adapter{.video = pc::config::VideoKind::Color50, .name = "vga50", .first = 6, .last = 7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doortest
