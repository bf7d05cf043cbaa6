// The start of a door session: command line, console, drop file, timers, port, banner.
#include <cstdint>
#include <string>

#include "comm/front_end.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "door/drop_file.hpp"
#include "door/environment.hpp"
#include "door/numbers.hpp"
#include "door/session.hpp"
#include "door/status_line.hpp"
#include "door/text.hpp"
#include "pc/bios.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/report.hpp"
#include "terminal/output.hpp"

void setProgramName(std::string_view name) { programName = cutText(name, 60); }
void setProgramVersion(std::string_view version) { programVersion = cutText(version, 10); }

std::string ensureTrailingBackslash(std::string path) {
  if (path.empty() || path.back() == ':' || path.back() == '\\') return path;
  return joinText({path, "\\"});
}

void showUsage() {
  pc::console::clrScr();
  pc::console::writeLine("**** One or more of the required param strings are missing!!!! ****");
  pc::console::writeLine("Make sure the following lines are in your 3RDPARTY.DAT file.");
  pc::console::writeLine("Proper usage for this file is :");
  pc::console::writeLine(joinText({programName, " * C:\\LORDs\\Directory"}));
  pc::console::writeLine("");
}

namespace {

// One row of the box: a frame bar each side of 33 characters, centred.
std::string boxLine(std::string_view inside) {
  constexpr std::size_t width = 33;
  inside = inside.substr(0, width);
  const std::size_t left = (width - inside.size()) / 2;
  std::string row = "\xB3";
  row.append(left, ' ');
  row.append(inside);
  row.append(width - left - inside.size(), ' ');
  row.append("\xB3");
  return row;
}

}  // namespace

void showBanner() {
  clear();
  setColors(0, 4);
  line("");
  std::uint8_t row = 1;
  gotoXY(22, row);
  line("\xDA" + std::string(33, '\xC4') + "\xBF");
  const std::string rows[] = {
      "\xB3         Compiled using          \xB3",
      boxLine("Corvane IGM Door Kit"),
      boxLine("Async, ANSI & Timer Units v3.05"),
      boxLine("(c) The Corvane Kit Team"),
  };
  for (const std::string& r : rows) {
    gotoXY(22, ++row);
    line(r);
  }
  if (os2Flag) {
    gotoXY(22, ++row);
    line("\xB3  Running in an OS/2 Dos Window  \xB3");
  }
  if (desqviewFlag) {
    gotoXY(22, ++row);
    line("\xB3   Using Time Slicing Routines   \xB3");
  }
  if (windowsFlag) {
    gotoXY(22, ++row);
    line("\xB3      Running under Windows      \xB3");
  }
  setColors(0, 4);
  gotoXY(22, ++row);
  line("\xC0" + std::string(33, '\xC4') + "\xD9");
  line("");
  setColors(15, 0);
  pc::delay(500);
}

void doorStartup() {
  // 1-3: command line and file names.
  if (pc::paramCount() < 2) {
    showUsage();
    pc::report::ending(pc::report::Ending::Usage);
    pc::delay(1500);
    pc::halt(0);
  }
  nodeText = cutText(pc::paramStr(1));
  const auto nodeValue = parseDecimal(nodeText);
  if (!nodeValue) {
    pc::report::ending(pc::report::Ending::BadNode);
    pc::halt(0);
  }
  node = static_cast<std::uint8_t>(*nodeValue);
  hostPath = ensureTrailingBackslash(cutText(pc::paramStr(2)));
  playerFileName = joinText({hostPath, "PLAYER.DAT"});
  dropFileName = joinText({hostPath, "INFO.", nodeText});

  // 4-9: environment, console, exit procedure.
  detectMultitasker();
  const int startMode = pc::console::modeAtStart();
  pc::console::textMode(startMode == pc::console::mode::BW80 || startMode == pc::console::mode::Mono
                            ? pc::console::mode::BW80
                            : pc::console::mode::CO80);
  SetTimerSecs(keyboardTimer, keyboardTimeoutStartSecs);
  pc::console::clrScr();
  pc::console::window(1, 1, 80, 24);
  previousExitProc = pc::exitProc();
  pc::exitProc() = doorExitProcedure;
  pc::console::setTextAttr(static_cast<std::uint8_t>(defaultBack << 4 | defaultFore));

  // 10-12: drop file and timers.
  std::uint16_t minutes = readDropFile();
  dropFileRead = true;
  pc::report::call(nodeText, joinText({dropInfo.nameFirst, " ", dropInfo.nameLast}));
  if (minutes > maxDropMinutes) minutes = maxDropMinutes;
  const std::int32_t secs = static_cast<std::int32_t>(minutes) * 60;
  SetTimerSecs(timeLimitTimer, secs);
  SetTimerSecs(writeBackTimer, secs);
  if (dropInfo.graphicsMode == 1) colourOn = false;

  // 13-16: driver and port.
  if (dropInfo.useFossil) {
    InstallFossil();
    driverKind = driver::Fossil;
    driverName = "Fossil";
  } else {
    InstallUart();
    driverKind = driver::Uart;
    driverName = "UART";
  }
  if (dropInfo.commPort == 0) {
    localMode = true;
  } else if (dropInfo.commPort <= 8) {
    portNumber = static_cast<std::uint8_t>(dropInfo.commPort - 1);
  } else {
    pc::report::ending(pc::report::Ending::BadPort);
    pc::halt(0);
  }
  if (!localMode) {
    PortDriver.InitPortKeep(port, portNumber, portInSize, portOutSize);
    if (ComStatus != 0) {
      pc::console::writeLine("");
      pc::console::writeLine("Async Structure was NOT initialized properly!");
      pc::report::portSought(dropInfo.commPort);
      pc::report::ending(pc::report::Ending::PortNotOpened);
      pc::halt(0);
    }
    // Closing must leave DTR and RTS up: the host keeps the caller.
    if (OptionIsSet(port, OptDropLines)) ClearOption(port, OptDropLines);
    PortDriver.SavePortState(port, savedPortState);
  } else {
    dropInfo.graphicsMode = 3;
  }

  // 17-22: colours, banner, last touches.
  setFore(defaultFore);
  setBack(defaultBack);
  showBanner();
  if (node == 0) {
    node = 1;
    // The caller line waited for this: draw it at the next refresh.
    statusRedraw = true;
    statusCalls = 0;
  }
  SetTimerSecs(keyboardTimer, keyboardTimeoutStartSecs);
  detectDesqviewApi();
  clockWait = clockEvery;
}
