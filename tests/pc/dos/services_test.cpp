// The DOS and BIOS answers as the system's detection calls read them, for each DOS
// personality and each video adapter of the settings.
#include <gtest/gtest.h>

#include "pc/config/settings.hpp"
#include "pc/console/console.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/memory.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace {

// Raises emulated interrupts with chosen registers and checks the registers that come back. The
// answers depend on the settings, so tests reset the machine through resetWith before they call
// anything. The two table tests repeat this for each row, which keeps one personality or adapter
// from leaking into the next. call hands back the whole register block, so one interrupt can be
// judged by AL, AH, BX or the carry flag.
pc::hw::Registers call(std::uint8_t number, std::uint16_t ax, std::uint16_t bx = 0,
                       std::uint16_t cx = 0, std::uint16_t dx = 0) {
  pc::hw::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::hw::intr(number, r);
  return r;
}

// Starts from default settings and overrides three of them. The FOSSIL driver is switched off
// here, which the serial test at the end depends on, and the colour adapter is the default so that
// the DOS tests need not name one.
void resetWith(pc::config::DosKind dos,
               pc::config::VideoKind video = pc::config::VideoKind::Color) {
  pc::config::Settings s;
  s.dos = dos;
  s.video = video;
  s.fossil = false;
  pc::run::reset(s);
}

TEST(DosPersonality, AsTheDetectionCallsReadIt) {
  struct Row {
    const char* name;
    pc::config::DosKind kind;
    std::uint8_t major, minor;  // 21h AH=30h: AL, AH
    bool desqview;              // 21h AX=2B01h CX=4445h DX=5351h: AL != FFh
    // Compared only when desqview is true; the 0 in the other rows is not checked.
    std::uint16_t dvVersion;    // ... and BX
    std::uint8_t windows;       // 2Fh AX=1600h: AL
    bool trueVersion;           // 21h AX=3306h supported (AL != FFh)
    // Compared only when trueVersion is true. The low byte is the major version: 0x1606 is BL 6
    // and BH 16h = 22, so 6.22.
    std::uint16_t trueBx;       // ... BX: BL major, BH minor
  };
  // The two version calls may disagree on purpose: the nt row reports 5.0 to AH=30h, but 0x3205 is
  // BL 5 and BH 32h = 50, so 5.50. For os2 they agree, as 0x14 is 20.
  const Row rows[] = {
      {.name = "dos5",
       .kind = pc::config::DosKind::Dos5,
       .major = 5,
       .minor = 0,
       .desqview = false,
       .dvVersion = 0,
       .windows = 0x00,
       .trueVersion = true,
       .trueBx = 0x0005},
      {.name = "dos3",
       .kind = pc::config::DosKind::Dos3,
       .major = 3,
       .minor = 30,
       .desqview = false,
       .dvVersion = 0,
       .windows = 0x00,
       .trueVersion = false,
       .trueBx = 0},
      {.name = "dos6",
       .kind = pc::config::DosKind::Dos6,
       .major = 6,
       .minor = 22,
       .desqview = false,
       .dvVersion = 0,
       .windows = 0x00,
       .trueVersion = true,
       .trueBx = 0x1606},
      {.name = "nt",
       .kind = pc::config::DosKind::Nt,
       .major = 5,
       .minor = 0,
       .desqview = false,
       .dvVersion = 0,
       .windows = 0x00,
       .trueVersion = true,
       .trueBx = 0x3205},
      {.name = "win3",
       .kind = pc::config::DosKind::Win3,
       .major = 5,
       .minor = 0,
       .desqview = false,
       .dvVersion = 0,
       .windows = 0x03,
       .trueVersion = true,
       .trueBx = 0x0005},
      {.name = "os2",
       .kind = pc::config::DosKind::Os2,
       .major = 20,
       .minor = 0,
       .desqview = false,
       .dvVersion = 0,
       .windows = 0x00,
       .trueVersion = true,
       .trueBx = 0x0014},
      {.name = "desqview",
       .kind = pc::config::DosKind::Desqview,
       .major = 5,
       .minor = 0,
       .desqview = true,
       .dvVersion = 0x0228,
       .windows = 0x00,
       .trueVersion = true,
       .trueBx = 0x0005},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    resetWith(row.kind);
    pc::hw::Registers v = call(0x21, 0x3000);
    EXPECT_EQ(v.al(), row.major);
    EXPECT_EQ(v.ah(), row.minor);

    // AH=2Bh is the set-date call. CX and DX spell "DESQ" in ASCII, which is no possible date
    // (month 53h is 83), so plain DOS refuses it with AL=FFh.
    pc::hw::Registers dv = call(0x21, 0x2B01, 0, 0x4445, 0x5351);
    EXPECT_EQ(dv.al() != 0xFF, row.desqview);
    if (row.desqview) {
      EXPECT_EQ(dv.bx, row.dvVersion);
    }

    pc::hw::Registers win = call(0x2F, 0x1600);
    EXPECT_EQ(win.al(), row.windows);
    // Windows 3 gives its minor version in AH, and 0Ah is 10, hence 3.10. The other rows promise
    // nothing about AH.
    if (row.windows == 0x03) {
      EXPECT_EQ(win.ah(), 0x0A);
    }

    pc::hw::Registers tv = call(0x21, 0x3306);
    // AL goes in as 06h, so a handler that left the registers untouched would look like support;
    // refusal has to set FFh.
    EXPECT_EQ(tv.al() != 0xFF, row.trueVersion);
    if (row.trueVersion) {
      EXPECT_EQ(tv.bx, row.trueBx);
    }
  }
}

// The date is 1 January 2024, a valid one, and the call is still refused under Desqview. The
// detection answer must therefore hang on the values in CX and DX, not on AX=2B01h alone.
TEST(DosPersonality, ASetDateThatIsNotTheDesqviewTestFails) {
  resetWith(pc::config::DosKind::Desqview);
  EXPECT_EQ(call(0x21, 0x2B01, 0, 2024, 0x0101).al(), 0xFF);
}

TEST(DosPersonality, TheDesqviewApiAnswersOnlyUnderDesqview) {
  // Each function number is tried on a freshly reset machine of both kinds. Carry clear means
  // answered, carry set means refused.
  for (std::uint16_t ax : {0x101A, 0x1000, 0x1025}) {
    resetWith(pc::config::DosKind::Desqview);
    EXPECT_FALSE(call(0x15, ax).carry()) << std::hex << ax;
    resetWith(pc::config::DosKind::Dos5);
    EXPECT_TRUE(call(0x15, ax).carry()) << std::hex << ax;
  }
}

TEST(DosPersonality, ReleasingTheTimeSliceIsAnsweredByTheMultitaskers) {
  for (pc::config::DosKind kind :
       {pc::config::DosKind::Win3, pc::config::DosKind::Nt, pc::config::DosKind::Os2}) {
    resetWith(kind);
    EXPECT_EQ(call(0x2F, 0x1680).al(), 0x00);
  }
  resetWith(pc::config::DosKind::Dos3);
  // 80h is also the AL that went in, so an unanswered request simply looks unchanged, while the
  // multitaskers must turn it into 0.
  EXPECT_EQ(call(0x2F, 0x1680).al(), 0x80);
}

TEST(DosPersonality, AnUnknownDosFunctionFails) {
  resetWith(pc::config::DosKind::Dos5);
  pc::hw::Registers r = call(0x21, 0x6C00);
  EXPECT_TRUE(r.carry());
  // Error code 1 is DOS's "invalid function", reported in AX along with the carry flag.
  EXPECT_EQ(r.ax, 1);
}

// The video queries of the door's shutdown, made the way it makes them.
std::uint8_t characterHeight() {
  pc::hw::Registers ega = call(0x10, 0x1200, 0x0010);
  int adapterClass;
  // BL=10h asks for EGA information. A BIOS without that function leaves BX as it was, so an
  // unchanged 0010h means CGA or MDA.
  if (ega.bx != 0x0010) {
    adapterClass = ega.bh() == 0 ? 3 : 2;
  } else {
    int initial = (call(0x11, 0).al() >> 4) & 3;
    // Equipment bits 5..4 equal to 3 mean a monochrome display. The cga row reads 2 and becomes
    // class 1, the mda row reads 3 and becomes class 0.
    adapterClass = initial == 3 ? 0 : 1;
  }
  // Classes 1 and 0 have fixed cell heights, as the font query below is used only once an EGA or
  // better has answered.
  if (adapterClass == 1) return 8;
  if (adapterClass == 0) return 14;
  return static_cast<std::uint8_t>(call(0x10, 0x1130).cx);
}

TEST(VideoAdapter, AsTheDetectionCallsReadIt) {
  struct Row {
    const char* name;
    pc::config::VideoKind kind;
    bool ega;                   // 10h AH=12h BL=10h changes BX
    std::uint8_t bh;            // ... BH: 0 colour, 1 monochrome
    std::uint8_t initialVideo;  // 11h: bits 5..4
    std::uint8_t mode;          // 10h AH=0Fh: AL
    std::uint8_t height;        // the character cell
    // Checked only in the rows with ega set, through the font query's DL.
    int rows;
  };
  const Row rows[] = {
      {.name = "color",
       .kind = pc::config::VideoKind::Color,
       .ega = true,
       .bh = 0,
       .initialVideo = 2,
       .mode = 3,
       .height = 16,
       .rows = 25},
      {.name = "mono",
       .kind = pc::config::VideoKind::Mono,
       .ega = true,
       .bh = 1,
       .initialVideo = 3,
       .mode = 7,
       .height = 14,
       .rows = 25},
      {.name = "cga",
       .kind = pc::config::VideoKind::Cga,
       .ega = false,
       .bh = 0,
       .initialVideo = 2,
       .mode = 3,
       .height = 8,
       .rows = 25},
      {.name = "mda",
       .kind = pc::config::VideoKind::Mda,
       .ega = false,
       .bh = 0,
       .initialVideo = 3,
       .mode = 7,
       .height = 14,
       .rows = 25},
      {.name = "color50",
       .kind = pc::config::VideoKind::Color50,
       .ega = true,
       .bh = 0,
       .initialVideo = 2,
       .mode = 3,
       .height = 8,
       .rows = 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    resetWith(pc::config::DosKind::Dos5, row.kind);
    pc::hw::Registers ega = call(0x10, 0x1200, 0x0010);
    EXPECT_EQ(ega.bx != 0x0010, row.ega);
    if (row.ega) {
      EXPECT_EQ(ega.bh(), row.bh);
    }
    EXPECT_EQ((call(0x11, 0).al() >> 4) & 3, row.initialVideo);
    pc::hw::Registers mode = call(0x10, 0x0F00);
    EXPECT_EQ(mode.al(), row.mode);
    EXPECT_EQ(mode.ah(), 80);
    EXPECT_EQ(characterHeight(), row.height);
    if (row.ega) {
      // DL holds the number of the last row counted from 0, so 25 rows read as 24 and 50 rows as
      // 49.
      EXPECT_EQ(call(0x10, 0x1130).dl(), row.rows - 1);
    }
  }
}

// Starting with 50 rows shows that a mode set replaces the 8-line font: mode 3 brings 25 rows of
// 16 lines. Mode 7 then changes the font to 14 lines and makes the EGA query report monochrome,
// although the setting was a colour adapter.
TEST(VideoAdapter, SettingTheModeGivesTheFontOfTheNewMode) {
  resetWith(pc::config::DosKind::Dos5, pc::config::VideoKind::Color50);
  call(0x10, 0x0003);
  EXPECT_EQ(pc::console::rows(), 25);
  EXPECT_EQ(call(0x10, 0x1130).cx, 16);
  call(0x10, 0x0007);
  EXPECT_EQ(call(0x10, 0x0F00).al(), 7);
  EXPECT_EQ(call(0x10, 0x1200, 0x0010).bh(), 1);
  EXPECT_EQ(call(0x10, 0x1130).cx, 14);
}

TEST(VideoAdapter, TheCursorShapeIsRemembered) {
  resetWith(pc::config::DosKind::Dos5);
  call(0x10, 0x0100, 0, 0x0E0F);
  EXPECT_EQ(call(0x10, 0x0300).cx, 0x0E0F);
  // Bit 5 of CH switches the cursor off; the value must come back with that bit intact.
  call(0x10, 0x0100, 0, 0x2000);  // hidden
  EXPECT_EQ(call(0x10, 0x0300).cx, 0x2000);
}

TEST(Machine, AnAtWithItsConfigurationTable) {
  resetWith(pc::config::DosKind::Dos5);
  // The model byte at the top of the BIOS area has to agree with the model byte in the table
  // below.
  EXPECT_EQ(pc::hw::peekb(0xF000, 0xFFFE), 0xFC);
  pc::hw::Registers r;
  r.ax = 0xC000;
  pc::hw::intr(0x15, r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.es, 0xF000);
  EXPECT_EQ(r.bx, 0xE6F5);
  // Stops the test here on null, because the table is read through this pointer next.
  ASSERT_NE(r.ptr, nullptr);
  EXPECT_EQ(r.ptr, pc::hw::linear(r.es, r.bx));
  const auto* table = static_cast<const std::uint8_t*>(r.ptr);
  // The length word is stored low byte first and does not count itself, so the table takes 10
  // bytes in all.
  EXPECT_EQ(table[0] | (table[1] << 8), 8);  // length of what follows
  EXPECT_EQ(table[2], 0xFC);                 // model
  EXPECT_EQ(table[3], 0x01);                 // submodel: no PS/2
}

TEST(Machine, WithoutAFossilTheSerialBiosIsNoFossil) {
  resetWith(pc::config::DosKind::Dos5);
  // 1954h in AX is the signature by which a FOSSIL driver answers its initialisation call.
  EXPECT_NE(call(0x14, 0x0400).ax, 0x1954);
}

}  // namespace
