// Taking the caller's output one character at a time.
#include "ansi/ansi.hpp"
#include "ansi/ansi_text.hpp"
#include "pc/console.hpp"

namespace {

int lastColumn() { return pc::console::windMaxX() - pc::console::windMinX() + 1; }

void takeText(std::uint8_t c) {
  switch (c) {
    case 27: ansi.ansiState = AnsiEsc; break;  // Esc: a sequence starts
    case 10: {                                 // LF: new line black, not the background
      const std::uint8_t attr = pc::console::textAttr();
      pc::console::setTextAttr(attr & 0x0F);
      pc::console::writeChar(10);
      pc::console::setTextAttr(attr);
      break;
    }
    case 12: runHook(ansi.clearHook); break;  // FF: clear the window
    case 7: runHook(ansi.bellHook); break;    // BEL: beep
    default: {
      const int last = lastColumn();
      if (pc::console::whereX() != last || c == 13 || c == 8) {
        pc::console::writeChar(c);
        break;
      }
      // The console wraps (or scrolls) after the last column; an ANSI terminal holds
      // there, so put the cursor back on the cell just written.
      pc::console::writeChar(c);
      if (holdAtMargin) clampGoto(last, pc::console::whereY() - 1);
      break;
    }
  }
  ansi.ansiRawCount = 0;
}

void takeEsc(std::uint8_t c) {
  if (c == '[') {
    ansi.ansiState = AnsiBracket;
    return;
  }
  showRaw();  // Esc X: the Esc is swallowed, X shows
  ansiReset();
}

void takeParameter(std::uint8_t c) {
  if (c >= '0' && c <= '9') {
    AnsiParamText& p = ansi.ansiParams[ansi.ansiIndex - 1];
    if (p.length < AnsiParamDigits) p.digits[p.length++] = static_cast<char>(c);
    ansi.ansiState = AnsiNumber;
  } else if (c == '=' || c == '?') {
    // private-mode marks: read the sequence as if they were not there
  } else if (c == ';') {
    if (ansi.ansiState == AnsiSemi) return;  // ";;" starts no further parameter
    ansi.ansiState = AnsiSemi;
    if (++ansi.ansiIndex > AnsiParamCount) {
      showRaw();
      ansiReset();
    }
  } else {
    ansiExecute(c);
    ansiReset();
  }
}

}  // namespace

void ansiFeed(ComPortRef port, std::uint8_t c) {
  commLink.AnsiPort = port;
  if (ansi.ansiRawCount < AnsiRawSize) ansi.ansiRaw[ansi.ansiRawCount++] = c;
  switch (ansi.ansiState) {
    case AnsiText: takeText(c); break;         // ordinary text
    case AnsiEsc: takeEsc(c); break;           // Esc: expects "["
    case AnsiBracket:                          // Esc [
    case AnsiSemi:                             // Esc [ ... ;
    case AnsiNumber: takeParameter(c); break;  // Esc [ ... digit
    default: ansiReset(); break;               // cannot happen: start afresh
  }
}

void ansiReset() {
  ansi.ansiRawCount = 0;
  ansi.ansiIndex = 1;
  for (AnsiParamText& p : ansi.ansiParams) p.length = 0;
  ansi.ansiDefaulted.fill(false);
  ansi.ansiState = AnsiText;
}
