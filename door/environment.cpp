// Environment detection and time slicing.
#include "door/environment.hpp"

#include <cstdint>

#include "pc/hw.hpp"

namespace {

// DOS function 2B01h with the DESQview signature in CX:DX ("DESQ"); AL FFh means absent.
bool desqviewAnswers(pc::hw::Registers& r) {
  r = pc::hw::Registers{};
  // 2Bh is DOS's set-date call. These CX and DX values form no valid date, so plain DOS refuses
  // them and the clock stays as it is.
  r.ax = 0x2B01;
  r.cx = 0x4445;
  r.dx = 0x5351;
  pc::hw::intr(0x21, r);
  return r.al() != 0xFF;
}

}  // namespace

void detectMultitasker() {
  environment.environmentKind = envkind::Dos;
  environment.os2Flag = environment.desqviewFlag = environment.windowsFlag = environment.ntFlag =
      false;

  pc::hw::Registers r;
  r.ax = 0x3000;
  pc::hw::intr(0x21, r);
  environment.dosMajorVersion = r.al();
  environment.os2Marker = environment.dosMajorVersion == 10   ? 1
                          : environment.dosMajorVersion == 20 ? 2
                                                              : 0;

  // The probes run in order and stop at the first hit: OS/2, DESQview, Windows, then NT. At most
  // one of the four flags ends up set.
  if (environment.os2Marker != 0) {
    environment.os2Flag = true;
  } else {
    environment.desqviewFlag = desqviewAnswers(r);
  }

  std::uint8_t trueMajor = 0;
  if (!environment.desqviewFlag && !environment.os2Flag) {
    r = pc::hw::Registers{};
    r.ax = 0x1600;
    pc::hw::intr(0x2F, r);
    const std::uint8_t al = r.al();
    // 00h and 80h mean no enhanced-mode Windows; 01h and FFh are the answers of Windows/386 2.x,
    // which is not counted here.
    environment.windowsFlag = !(al == 0x00 || al == 0x01 || al == 0x80 || al == 0xFF);
    if (!environment.windowsFlag && environment.dosMajorVersion >= 5 &&
        environment.dosMajorVersion <= 9) {
      r = pc::hw::Registers{};
      r.ax = 0x3306;
      pc::hw::intr(0x21, r);
      trueMajor = r.bl();
      // BL holds the major and BH the minor version, so 3205h reads as 5.50, the version an NT DOS
      // box reports.
      environment.ntFlag = r.bx == 0x3205;
    }
  }

  if (environment.desqviewFlag)
    environment.environmentKind = envkind::Desqview;
  else if (environment.windowsFlag)
    environment.environmentKind = envkind::Windows;
  else if (environment.os2Flag)
    environment.environmentKind = envkind::Os2;
  else if (environment.ntFlag)
    environment.environmentKind = envkind::WindowsNt;
  else if (trueMajor >= 5)
    environment.environmentKind = envkind::Dos5;
  else
    environment.environmentKind = envkind::Dos;
}

std::uint16_t detectDesqviewApi() {
  pc::hw::Registers r;
  if (!desqviewAnswers(r)) return 0;
  // environmentKind stays as it was. giveUpTimeSlice needs both that kind and this flag before it
  // calls DESQview.
  environment.desqviewApi = true;
  return r.bx;
}

void desqviewCall(std::uint16_t f) {
  pc::hw::Registers r;
  r.ax = 0x101A;  // onto DESQview's stack
  pc::hw::intr(0x15, r);
  r.ax = f;
  pc::hw::intr(0x15, r);
  r.ax = 0x1025;  // and back
  pc::hw::intr(0x15, r);
}

void giveUpTimeSlice() {
  pc::hw::Registers r;
  switch (environment.environmentKind) {
    case envkind::Desqview:
      if (environment.desqviewApi) desqviewCall(0x1000);
      break;
    case envkind::Windows:
    case envkind::WindowsNt:
    case envkind::Dos5:
      r.ax = 0x1680;
      pc::hw::intr(0x2F, r);
      break;
    case envkind::Os2:
      // Under OS/2 the slice release is followed by the DOS idle interrupt, which is all the
      // default case uses.
      r.ax = 0x1680;
      pc::hw::intr(0x2F, r);
      r = pc::hw::Registers{};
      pc::hw::intr(0x28, r);
      break;
    default: pc::hw::intr(0x28, r); break;
  }
}

bool isEgaOrBetter() {
  pc::hw::Registers r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  pc::hw::intr(0x10, r);
  // A BIOS without this EGA call leaves BX alone, so a changed BX means EGA or better.
  return r.bx != 0x0010;
}

std::uint8_t adapterClass() {
  if (isEgaOrBetter()) {
    pc::hw::Registers r;
    r.ax = 0x1200;
    r.bx = 0x0010;
    pc::hw::intr(0x10, r);
    return r.bh() == 0 ? 3 : 2;
  }
  pc::hw::Registers r;
  pc::hw::intr(0x11, r);
  // Bits 4 and 5 of the equipment word give the initial video mode: AL 30h yields 3, monochrome,
  // hence class 0.
  const int initialMode = (r.al() >> 4) & 3;
  return initialMode == 3 ? 0 : 1;
}

std::uint8_t characterHeight() {
  switch (adapterClass()) {
    case 1: return 8;
    case 0: return 14;
    default: {
      pc::hw::Registers r;
      r.ax = 0x1130;
      r.bx = 0x0000;
      pc::hw::intr(0x10, r);
      // The BIOS font query returns the bytes per character in CX, which is the height in scan
      // lines.
      return static_cast<std::uint8_t>(r.cx);
    }
  }
}

void restoreCursorShape() {
  const std::uint8_t height = characterHeight();
  pc::hw::Registers r;
  r.setAh(0x01);
  // An underline on the last two scan lines: height 16 gives 14 to 15, height 8 gives 6 to 7.
  r.setCh(static_cast<std::uint8_t>(height - 2));
  r.setCl(static_cast<std::uint8_t>(height - 1));
  pc::hw::intr(0x10, r);
}
