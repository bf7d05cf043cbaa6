// Terminal input decoding. Sequences arrive byte by byte, possibly split across reads, so
// the decoder is a small state machine; a pause in the input (flush) ends a lone Esc.
#include "pc/console/key_decoder.hpp"

#include <string_view>

#include "pc/console/keyboard.hpp"
#include "pc/line/cp437.hpp"
#include "pc/line/utf8_input.hpp"

namespace pc::console::detail {
namespace {

namespace scan = pc::console::scan;

constexpr std::uint8_t Esc = 27;
constexpr std::size_t MaxParams = 16;  // longer is no key of ours: swallowed

void extended(std::uint8_t code, KeyDecoder::Keys& out) {
  out.push_back(0);
  out.push_back(code);
}

// The first numeric parameter of a sequence, or -1 when there is none.
int firstParam(const std::string& params) {
  if (params.empty() || params[0] < '0' || params[0] > '9') return -1;
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 1000) return -1;
  }
  return n;
}

bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isParam(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// The PC keyboard's rows of letters and digits, each with the scan code of its first key:
// Alt and a letter reads as 0 and its key's scan code; Alt and a digit has codes of its own.
struct KeyRow {
  std::string_view keys;
  std::uint8_t firstScan;
};
constexpr KeyRow LetterRows[] = {
    {.keys = "qwertyuiop", .firstScan = 16},
    {.keys = "asdfghjkl", .firstScan = 30},
    {.keys = "zxcvbnm", .firstScan = 44},
};
constexpr KeyRow AltDigits = {.keys = "1234567890", .firstScan = 120};

// The scan code of Alt and `key`, 0 when `key` is no letter or digit.
std::uint8_t altScan(std::uint8_t key) {
  if (key >= 'A' && key <= 'Z') key = static_cast<std::uint8_t>(key - 'A' + 'a');
  for (const KeyRow& row : LetterRows)
    if (auto at = row.keys.find(static_cast<char>(key)); at != std::string_view::npos)
      return static_cast<std::uint8_t>(row.firstScan + at);
  if (auto at = AltDigits.keys.find(static_cast<char>(key)); at != std::string_view::npos)
    return static_cast<std::uint8_t>(AltDigits.firstScan + at);
  return 0;
}

// Cursor and editing keys that xterm sends as Esc [ letter or Esc O letter.
bool cursorKey(std::uint8_t final, KeyDecoder::Keys& out) {
  switch (final) {
    case 'A': extended(scan::Up, out); return true;     // \e[A \eOA
    case 'B': extended(scan::Down, out); return true;   // \e[B \eOB
    case 'C': extended(scan::Right, out); return true;  // \e[C \eOC
    case 'D': extended(scan::Left, out); return true;   // \e[D \eOD
    case 'H': extended(scan::Home, out); return true;   // \e[H \eOH
    case 'F': extended(scan::End, out); return true;    // \e[F \eOF
    default: return false;
  }
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, Keys& out) {
  switch (state_) {
    case State::Ground: ground(byte, out); return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
      } else if (byte == 'O') {
        state_ = State::Ss3;
        params_.clear();
      } else if (const std::uint8_t alt = altScan(byte); alt != 0 && escThisRead_) {
        state_ = State::Ground;
        extended(alt, out);  // \ec: Alt-C
      } else {
        // Esc and then an ordinary key: two keys typed quickly.
        out.push_back(Esc);
        state_ = State::Ground;
        ground(byte, out);
      }
      return;
    case State::Csi:
      if (params_.empty() && byte == '[') {
        state_ = State::CsiBracket;
      } else if (isParam(byte)) {
        if (params_.size() < MaxParams) params_ += static_cast<char>(byte);
      } else if (isFinal(byte)) {
        state_ = State::Ground;
        if (params_.size() < MaxParams) finishCsi(byte, out);
      } else {
        state_ = State::Ground;  // not a sequence after all: drop it, keep the byte
        ground(byte, out);
      }
      return;
    case State::CsiBracket:
      if (isFinal(byte)) {
        state_ = State::Ground;
        // Linux console \e[[A .. \e[[E: F1 .. F5.
        if (byte >= 'A' && byte <= 'E')
          extended(static_cast<std::uint8_t>(scan::F1 + (byte - 'A')), out);
      } else {
        state_ = State::Ground;
        ground(byte, out);
      }
      return;
    case State::Ss3:
      if (isParam(byte)) {
        if (params_.size() < MaxParams) params_ += static_cast<char>(byte);
      } else if (isFinal(byte)) {
        state_ = State::Ground;
        if (params_.size() < MaxParams) finishSs3(byte, out);
      } else {
        state_ = State::Ground;
        ground(byte, out);
      }
      return;
    case State::Utf8:
      switch (utf8_.feed(byte)) {
        case line::Utf8Reader::Step::More: return;
        case line::Utf8Reader::Step::Done:
          state_ = State::Ground;
          if (utf8_.code() != 0)
            if (auto b = line::unicodeToCp437(utf8_.code())) out.push_back(*b);
          return;
        default:
          state_ = State::Ground;  // a broken character is dropped
          ground(byte, out);
          return;
      }
  }
}

void KeyDecoder::ground(std::uint8_t byte, Keys& out) {
  bool cr = false;
  if (byte == Esc) {
    state_ = State::Escape;
    escThisRead_ = true;
  } else if (byte == '\r') {
    out.push_back(13);
    cr = true;
  } else if (byte == '\n') {
    if (!afterCr_) out.push_back(13);  // CR LF is one Enter
  } else if (byte == 127 || byte == 8) {
    out.push_back(8);
  } else if (byte == 0) {
    extended(3, out);  // Ctrl-@ reads as 0, 3 on the PC
  } else if (byte < 0x80) {
    out.push_back(byte);
  } else if (utf8_.feed(byte) == line::Utf8Reader::Step::More) {
    state_ = State::Utf8;
  }
  // Any other byte (a stray continuation, an invalid lead) is not a character: dropped.
  afterCr_ = cr;
}

void KeyDecoder::finishCsi(std::uint8_t final, Keys& out) {
  int p = firstParam(params_);
  if (final == '~') {
    switch (p) {
      case 1:
      case 7: extended(scan::Home, out); return;  // \e[1~ \e[7~
      case 2: extended(scan::Ins, out); return;   // \e[2~
      case 3: extended(scan::Del, out); return;   // \e[3~
      case 4:
      case 8: extended(scan::End, out); return;   // \e[4~ \e[8~
      case 5: extended(scan::PgUp, out); return;  // \e[5~
      case 6: extended(scan::PgDn, out); return;  // \e[6~
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:  // \e[11~ .. \e[15~: F1 .. F5
        extended(static_cast<std::uint8_t>(scan::F1 + (p - 11)), out);
        return;
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:  // \e[17~ .. \e[21~: F6 .. F10
        extended(static_cast<std::uint8_t>(scan::F6 + (p - 17)), out);
        return;
      default: return;  // F11, F12 and the rest: no PC key of ours
    }
  }
  // \e[A .. \e[D, \e[H, \e[F, also with a modifier (\e[1;5A): the key itself.
  if (p == -1 && params_.empty()) {
    cursorKey(final, out);
    return;
  }
  if (p == 1) {
    if (cursorKey(final, out)) return;
    if (final >= 'P' && final <= 'S')  // \e[1;2P: a modified F1 .. F4
      extended(static_cast<std::uint8_t>(scan::F1 + (final - 'P')), out);
  }
}

void KeyDecoder::finishSs3(std::uint8_t final, Keys& out) {
  if (final >= 'P' && final <= 'S') {  // \eOP .. \eOS: F1 .. F4
    extended(static_cast<std::uint8_t>(scan::F1 + (final - 'P')), out);
  } else if (final == 'M') {  // \eOM: keypad Enter
    out.push_back(13);
  } else if (final >= 'j' && final <= 'y') {  // application keypad: * + , - . / 0 .. 9
    out.push_back(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
  } else {
    cursorKey(final, out);
  }
}

void KeyDecoder::flush(Keys& out) {
  if (state_ == State::Escape) out.push_back(Esc);
  state_ = State::Ground;
  params_.clear();
  utf8_ = {};
}

}  // namespace pc::console::detail
