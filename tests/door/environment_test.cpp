// Environment detection under each DOS personality of the PC, the time-slice call each
// environment gets, and the cursor shape per video adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/door_fixture.hpp"
#include "pc/hw/cpu.hpp"

namespace doortest {
namespace {

// Every call of the watched interrupts, as "INT:AX", passed on to the PC's own handler.
std::vector<std::string> calls;
pc::Vector original[256];

void note(std::uint8_t n, pc::Registers& r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X:%04X", n, r.ax);
  calls.emplace_back(buf);
  if (original[n] != nullptr) original[n](r);
}
template <std::uint8_t N>
void watcher(pc::Registers& r) {
  note(N, r);
}
template <std::uint8_t N>
void watch() {
  original[N] = pc::getIntVec(N);
  pc::setIntVec(N, watcher<N>);
}

struct Personality {
  pc::DosKind dos;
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
    EXPECT_TRUE(calls.empty());
  }
  detectDesqviewApi();
  EXPECT_EQ(environment.desqviewApi, p.desqview);
  calls.clear();
  giveUpTimeSlice();
  EXPECT_EQ(calls, p.sliceCalls);
}

const std::vector<std::string> dosTests = {"21:3000", "21:2B01", "2F:1600", "21:3306"};

INSTANTIATE_TEST_SUITE_P(
    Personalities, EnvironmentDetection,
    ::testing::Values(
        Personality{pc::DosKind::Dos3, "dos3", 0, false, false, false, false,
                    {"21:3000", "21:2B01", "2F:1600"}, {"28:0000"}},
        Personality{pc::DosKind::Dos5, "dos5", 5, false, false, false, false, dosTests,
                    {"2F:1680"}},
        Personality{pc::DosKind::Dos6, "dos6", 5, false, false, false, false, dosTests,
                    {"2F:1680"}},
        Personality{pc::DosKind::Nt, "nt", 4, false, false, false, true, dosTests, {"2F:1680"}},
        Personality{pc::DosKind::Win3, "win3", 2, false, false, true, false,
                    {"21:3000", "21:2B01", "2F:1600"}, {"2F:1680"}},
        Personality{pc::DosKind::Os2, "os2", 3, true, false, false, false, {"21:3000"},
                    {"2F:1680", "28:0000"}},
        Personality{pc::DosKind::Desqview, "desqview", 1, false, true, false, false,
                    {"21:3000", "21:2B01"}, {"15:101A", "15:1000", "15:1025"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Adapter {
  pc::VideoKind video;
  const char* name;
  int first, last;
};

class CursorShape : public DoorTest, public ::testing::WithParamInterface<Adapter> {};

int cursorCx = -1;
void recordCursor(pc::Registers& r) {
  if (r.ah() == 0x01) cursorCx = r.cx;
  original[0x10](r);
}

TEST_P(CursorShape, LastTwoScanLinesOfTheCell) {
  settings.video = GetParam().video;
  boot();
  original[0x10] = pc::getIntVec(0x10);
  pc::setIntVec(0x10, recordCursor);
  cursorCx = -1;
  restoreCursorShape();
  EXPECT_EQ(cursorCx, GetParam().first << 8 | GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Adapters, CursorShape,
                         ::testing::Values(Adapter{pc::VideoKind::Color, "vga", 14, 15},
                                           Adapter{pc::VideoKind::Cga, "cga", 6, 7},
                                           Adapter{pc::VideoKind::Mda, "mda", 12, 13},
                                           Adapter{pc::VideoKind::Color50, "vga50", 6, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace doortest
