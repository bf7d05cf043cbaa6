// Text to the caller and the console: characters, colour codes, lines and the pager.
#include "terminal/output.hpp"

#include <cstdint>
#include <string>

#include "ansi/ansi.hpp"
#include "comm/comm_layer.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"
#include "terminal/call_link.hpp"
#include "terminal/door_hooks.hpp"
#include "terminal/key_input.hpp"
#include "terminal/text.hpp"

// Turns text with colour codes into characters for the caller and the console. writeCodes hands a
// recognised backquote pair to setFore, which comes back through writeCodes with its escape
// sequence, and passes other characters to sendChar. line counts screen lines in output.lineCount,
// which clear and gotoXY also set, and pauses in morePrompt when the count reaches 24.
int colorOfCode(std::uint8_t code) {
  if (code >= '1' && code <= '9') return code - '0';
  switch (code) {
    case '0': return 10;
    case '!': return 11;
    case '@': return 12;
    case '#': return 13;
    case '$': return 14;
    case '%': return 15;
    default: return -1;
  }
}

void sendChar(std::uint8_t c) {
  runDoorHook(doorHooks.clockTick);
  if (!callLink.localMode && TimerExpired(callLink.keyboardTimer))
    runDoorHook(doorHooks.keyboardTimeoutExit);
  if (TimerExpired(callLink.timeLimitTimer)) runDoorHook(doorHooks.timeLimitExit);
  if (!callLink.localMode && !CarrierDetect(callLink.port)) runDoorHook(doorHooks.carrierExit);
  runDoorHook(doorHooks.statusTick);
  if (!callLink.localMode && comm.PortDriver.TransmitReady(callLink.port)) {
    // A full transmit buffer loses the character for the caller; there is no wait.
    comm.PortDriver.PutChar(callLink.port, c);
    if (commLink.ComStatus != 0) {
      pc::console::writeLine("");
      pc::console::writeLine("Failed TO PutChar!");
      pc::run::report::ending(pc::run::report::Ending::SendFailed);
      pc::dos::halt(0);
    }
  }
  if (callLink.dropInfo.graphicsMode == 3)
    ansiFeed(callLink.port, c);
  else
    pc::console::writeChar(c);
}

// The cut comes before the codes are read, so backquote pairs count towards the 255.
void writeCodes(std::string_view text) {
  text = text.substr(0, maxTextLength);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    // A backquote that is last, or has no code after it, is sent as text: "``1" sends one
    // backquote, then selects colour 1.
    if (c == '`' && i + 1 < text.size()) {
      const int colour = colorOfCode(static_cast<std::uint8_t>(text[i + 1]));
      if (colour >= 0) {
        setFore(static_cast<std::uint8_t>(colour));
        i += 2;
        continue;
      }
    }
    sendChar(c);
    ++i;
  }
}

void prompt(std::string_view text) { writeCodes(text); }

void line(std::string_view text) {
  writeCodes(joinText({text, "\r\n"}));
  ++output.lineCount;
  // From 1, the 23rd line brings the count to 24. It restarts even with paging off.
  if (output.lineCount == 24) {
    output.lineCount = 1;
    if (output.pagingOn) morePrompt();
  }
}

void morePrompt() {
  prompt("<More>");
  std::uint8_t key = 0;
  getKey(key);
  // Back over the six characters of the prompt, blank them, and back again.
  prompt("\b\b\b\b\b\b");
  prompt("      ");
  prompt("\b\b\b\b\b\b");
  clear();
}

void clear() {
  if (!callLink.localMode) sendChar(12);
  pc::console::clrScr();
  output.lineCount = 1;
  output.lastFore = 99;
}

void clearEol() {
  if (!callLink.localMode) writeCodes("\x1B[K");
  pc::console::clrEol();
}

void gotoXY(std::uint8_t col, std::uint8_t row) {
  pc::console::gotoXY(col, row);
  output.lineCount = row;
  if (!callLink.localMode) writeCodes(joinText({"\x1B[", intText(row), ";", intText(col), "f"}));
}

void clearLines(std::uint8_t col, std::uint8_t fromRow, std::uint8_t toRow) {
  if (toRow < fromRow) return;
  // The counter is wider than toRow, so a toRow of 255 still ends the loop.
  for (unsigned row = fromRow; row <= toRow; ++row) {
    gotoXY(col, static_cast<std::uint8_t>(row));
    clearEol();
  }
}

std::string intText(std::int16_t n) { return std::to_string(n); }
std::string longText(std::int32_t n) { return std::to_string(n); }
