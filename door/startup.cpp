// The start of a door session: command line, console, drop file, timers, port, banner.
#include <cstdint>
#include <string>

#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"
#include "door/drop_file.hpp"
#include "door/environment.hpp"
#include "door/numbers.hpp"
#include "door/session.hpp"
#include "door/status_line.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/hw.hpp"
#include "pc/run.hpp"
#include "terminal/key_input.hpp"
#include "terminal/output.hpp"
#include "terminal/text.hpp"

void setProgramName(std::string_view name) { session.programName = cutText(name, 60); }
void setProgramVersion(std::string_view version) { session.programVersion = cutText(version, 10); }

std::string ensureTrailingBackslash(std::string path) {
  // A bare C: means the drive's current folder, and a backslash would turn it into the root. An
  // empty path likewise keeps meaning the current folder.
  if (path.empty() || path.back() == ':' || path.back() == '\\') return path;
  return joinText({path, "\\"});
}

void showUsage() {
  pc::console::clrScr();
  pc::console::writeLine("**** One or more of the required param strings are missing!!!! ****");
  pc::console::writeLine("Make sure the following lines are in your 3RDPARTY.DAT file.");
  pc::console::writeLine("Proper usage for this file is :");
  pc::console::writeLine(joinText({session.programName, " * C:\\LORDs\\Directory"}));
  pc::console::writeLine("");
}

namespace {

// One row of the box: a frame bar each side of 33 characters, centred.
std::string boxLine(std::string_view inside) {
  constexpr std::size_t width = 33;
  // Cutting first keeps the unsigned subtractions below from wrapping. A 20-character text gets 6
  // blanks on the left and 7 on the right, so an odd remainder goes to the right.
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

// Reads the environment flags, so detectMultitasker has to run first. doorStartup calls it once
// the port is open.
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
  // Detection sets at most one of these three flags, so the box gains one row at most: its bottom
  // edge lands on row 6, or on row 7 with an environment line.
  if (environment.os2Flag) {
    gotoXY(22, ++row);
    line("\xB3  Running in an OS/2 Dos Window  \xB3");
  }
  if (environment.desqviewFlag) {
    gotoXY(22, ++row);
    line("\xB3   Using Time Slicing Routines   \xB3");
  }
  if (environment.windowsFlag) {
    gotoXY(22, ++row);
    line("\xB3      Running under Windows      \xB3");
  }
  setColors(0, 4);
  gotoXY(22, ++row);
  line("\xC0" + std::string(33, '\xC4') + "\xD9");
  line("");
  setColors(15, 0);
  pc::hw::delay(500);
}

void doorStartup() {
  // 1-3: command line and file names.
  if (pc::dos::paramCount() < 2) {
    showUsage();
    pc::run::report::ending(pc::run::report::Ending::Usage);
    pc::hw::delay(1500);
    pc::dos::halt(0);
  }
  // The text is kept as typed because it becomes the drop file's extension: 01 looks for INFO.01,
  // not INFO.1.
  session.nodeText = cutText(pc::dos::paramStr(1));
  const auto nodeValue = parseDecimal(session.nodeText);
  if (!nodeValue) {
    pc::run::report::ending(pc::run::report::Ending::BadNode, session.nodeText);
    // The exit procedure is not installed yet, so this halt and the usage one above end without
    // doorShutdown.
    pc::dos::halt(0);
  }
  // Just the low 8 bits survive: 257 becomes node 1, and 256 becomes 0, which is raised to 1 at
  // the end.
  session.node = static_cast<std::uint8_t>(*nodeValue);
  session.hostPath = ensureTrailingBackslash(cutText(pc::dos::paramStr(2)));
  session.playerFileName = joinText({session.hostPath, "PLAYER.DAT"});
  session.dropFileName = joinText({session.hostPath, "INFO.", session.nodeText});

  // 4-9: environment, console, exit procedure.
  detectMultitasker();
  const int startMode = pc::console::modeAtStart();
  pc::console::textMode(startMode == pc::console::mode::BW80 || startMode == pc::console::mode::Mono
                            ? pc::console::mode::BW80
                            : pc::console::mode::CO80);
  SetTimerSecs(callLink.keyboardTimer, keyboardTimeoutStartSecs);
  pc::console::clrScr();
  pc::console::window(1, 1, 80, 24);
  // The old procedure is saved before it is replaced, as doorShutdown puts it back. From here on a
  // halt also runs the shutdown.
  session.previousExitProc = pc::dos::exitProc();
  pc::dos::exitProc() = doorExitProcedure;
  pc::console::setTextAttr(static_cast<std::uint8_t>(defaultBack << 4 | defaultFore));

  // 10-12: drop file and timers.
  std::uint16_t minutes = readDropFile();
  // Set once the read has succeeded. A halt inside readDropFile therefore reaches doorShutdown
  // with this still false, and no drop file is written from empty values.
  session.dropFileRead = true;
  pc::run::report::call(session.nodeText,
                        joinText({callLink.dropInfo.nameFirst, " ", callLink.dropInfo.nameLast}));
  // Caps the call at one day: 1440 minutes make 86400 seconds.
  if (minutes > maxDropMinutes) minutes = maxDropMinutes;
  const std::int32_t secs = static_cast<std::int32_t>(minutes) * 60;
  SetTimerSecs(callLink.timeLimitTimer, secs);
  // Both timers start equal; this one gives doorShutdown the minutes to write back.
  SetTimerSecs(session.writeBackTimer, secs);
  if (callLink.dropInfo.graphicsMode == 1) output.colourOn = false;

  // 13-16: driver and port.
  if (callLink.dropInfo.useFossil) {
    // The driver has to be chosen before the port is opened, because the opening goes through
    // comm.PortDriver.
    InstallFossil();
    session.driverKind = driver::Fossil;
    session.driverName = "Fossil";
  } else {
    InstallUart();
    session.driverKind = driver::Uart;
    session.driverName = "UART";
  }
  if (callLink.dropInfo.commPort == 0) {
    callLink.localMode = true;
  } else if (callLink.dropInfo.commPort <= 8) {
    // Drop file ports count from 1 and the driver's from 0, so COM3 becomes 2 and 8 becomes 7, the
    // highest number the UART driver takes. An oversized value such as 300 was read as 255 and is
    // refused below.
    session.portNumber = static_cast<std::uint8_t>(callLink.dropInfo.commPort - 1);
  } else {
    pc::run::report::ending(pc::run::report::Ending::BadPort,
                            std::to_string(callLink.dropInfo.commPort));
    pc::dos::halt(0);
  }
  if (!callLink.localMode) {
    // The variant that keeps the line settings is used, so the caller's connection continues at
    // the speed the host set.
    comm.PortDriver.InitPortKeep(callLink.port, session.portNumber, portInSize, portOutSize);
    if (commLink.ComStatus != 0) {
      pc::console::writeLine("");
      pc::console::writeLine("Async Structure was NOT initialized properly!");
      pc::run::report::portSought(callLink.dropInfo.commPort);
      pc::run::report::ending(pc::run::report::Ending::PortNotOpened,
                              session.driverKind == driver::Fossil ? "FOSSIL" : "UART");
      pc::dos::halt(0);
    }
    // Closing must leave DTR and RTS up: the host keeps the caller.
    if (OptionIsSet(callLink.port, OptDropLines)) ClearOption(callLink.port, OptDropLines);
    // Saved after a successful opening; doorShutdown restores it just before it closes the port.
    comm.PortDriver.SavePortState(callLink.port, session.savedPortState);
  } else {
    callLink.dropInfo.graphicsMode = 3;
  }

  // 17-22: colours, banner, last touches.
  setFore(defaultFore);
  setBack(defaultBack);
  showBanner();
  // Left until after the banner, so a node of 0 is still 0 while the start-up runs.
  if (session.node == 0) {
    session.node = 1;
    // The caller line waited for this: draw it at the next refresh.
    statusLine.statusRedraw = true;
    keyInput.statusCalls = 0;
  }
  // Armed again, so that the time spent on opening the port and showing the banner does not count
  // against the caller.
  SetTimerSecs(callLink.keyboardTimer, keyboardTimeoutStartSecs);
  // Called for the flag it sets, not for the version: without it giveUpTimeSlice makes no call
  // under DESQview.
  detectDesqviewApi();
  statusLine.clockWait = clockEvery;
}
