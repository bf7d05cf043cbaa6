// Carrying out a complete Esc [ sequence.
#include "ansi/ansi.hpp"
#include "ansi/ansi_text.hpp"
#include "ansi/sgr.hpp"
#include "pc/console.hpp"

namespace {

// Turns the digits gathered for a sequence into numbers and carries out its command. ansiFeed's
// parameter step calls ansiExecute with the final character and resets the interpreter straight
// after, so the shared record still holds the sequence here. Values come first, then one switch
// moves the cursor, erases, changes colours or reports. A final it does not know shows the stored
// characters instead.
void workOutValues(std::uint8_t final) {
  for (int i = 0; i < AnsiParamCount; ++i) {
    const AnsiParamText& p = ansi.ansiParams[i];
    // An empty parameter counts as 1, so Esc [A moves one row and Esc [H goes to 1,1.
    if (p.length == 0) {
      ansi.ansiValues[i] = 1;
      ansi.ansiDefaulted[i] = true;
      continue;
    }
    std::uint16_t v = 0;  // five digits can pass 32767: kept in 16 bits, wrapping
    for (int d = 0; d < p.length; ++d) v = static_cast<std::uint16_t>(v * 10 + (p.digits[d] - '0'));
    // 40000 becomes -25536 here, and clampGoto then takes it as 1.
    ansi.ansiValues[i] = static_cast<std::int16_t>(v);
  }
  // The loop gave an empty parameter 1, which would erase only up to the cursor.
  if (ansi.ansiDefaulted[0] && (final == 'J' || final == 'K'))
    ansi.ansiValues[0] = emptyEraseIsZero ? 0 : 2;
  if (ansi.ansiValues[0] == 0 && (final == 'A' || final == 'B' || final == 'C' || final == 'D'))
    ansi.ansiValues[0] = 1;
  // Plain Esc [m must reset the colours; the default of 1 would turn bold on.
  if (final == 'm' && ansi.ansiDefaulted[0]) ansi.ansiValues[0] = 0;
}

void eraseDisplay(int p1, int col, int row) {
  switch (p1) {
    case 0:  // cursor to end of screen
      eraseRegion(col, row, ansi.screenCols, ansi.screenRows);
      break;
    case 1: eraseRegion(1, 1, col, row); break;  // start of screen to cursor
    // Without a clear hook, Esc [2J changes nothing.
    case 2: runHook(ansi.clearHook); break;      // whole window
    default: break;
  }
}

// Both ends lie on the same row, so eraseRegion makes a single eraseSpan call and then puts the
// cursor back.
void eraseLine(int p1, int col, int row) {
  switch (p1) {
    case 0: eraseRegion(col, row, ansi.screenCols, row); break;  // cursor to end of line
    case 1: eraseRegion(1, row, col, row); break;                // start of line to cursor
    case 2: eraseRegion(1, row, ansi.screenCols, row); break;    // whole line
    default: break;
  }
}

void setMode(int p1) {
  if (ignoreModeSet || p1 < 0 || p1 > 3) return;
  pc::console::textMode(p1);
  ansi.screenCols = p1 < 2 ? 40 : 80;
}

// ansiFeed stores each character before acting on it, so the final is included: Esc [5z shows as
// [5z.
void unknownFinal() {
  for (int i = 0; i < ansi.ansiRawCount; ++i) {
    const std::uint8_t c = ansi.ansiRaw[i];
    // A control character can itself be the final: a form feed after Esc [5 writes [5 and then
    // runs the clear hook.
    if (c == 12)
      runHook(ansi.clearHook);
    else if (c == 7)
      runHook(ansi.bellHook);
    else
      pc::console::writeChar(c);
  }
}

}  // namespace

void ansiExecute(std::uint8_t final) {
  workOutValues(final);
  const int p1 = ansi.ansiValues[0];
  const int p2 = ansi.ansiValues[1];
  const int col = pc::console::whereX();
  const int row = pc::console::whereY();
  switch (final) {
    case 'H':                                                                  // CUP
    // The row comes first in the sequence: Esc [5;10H goes to column 10, row 5.
    case 'f': clampGoto(p2, p1); break;                                        // HVP
    case 'A': clampGoto(col, row - p1); break;                                 // CUU
    case 'B': clampGoto(col, row + p1); break;                                 // CUD
    case 'C': clampGoto(col + p1, row); break;                                 // CUF
    case 'D': clampGoto(col - p1, row); break;                                 // CUB
    case 'J': eraseDisplay(p1, col, row); break;                               // ED
    case 'K': eraseLine(p1, col, row); break;                                  // EL
    case 'h':                                                                  // SM
    case 'l': setMode(p1); break;                                              // RM
    // ansiIndex counts from 1, so it is also the number of values: 2 for Esc [1;31m.
    case 'm': selectRendition(ansi.ansiValues.data(), ansi.ansiIndex); break;  // SGR
    case 'n':
      if (p1 == 6) statusReport();
      break;   // DSR
    case 's':  // save cursor
      ansi.savedCol = static_cast<std::uint8_t>(col);
      ansi.savedRow = static_cast<std::uint8_t>(row);
      break;
    // ansiReset leaves the saved position alone, so it can be restored repeatedly; before the
    // first save it is 1,1.
    case 'u': pc::console::gotoXY(ansi.savedCol, ansi.savedRow); break;  // restore cursor
    default: unknownFinal(); break;
  }
}
