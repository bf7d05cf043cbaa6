// The terminal key decoder: whatever the terminal sends, every byte is consumed (after a
// pause nothing is left half-read, and a key typed next reads as itself), every extended
// key is 0 and one of our scan codes, and no byte gives more than one key.
//
// Input: terminal bytes; a 0xFF byte (never sent by a UTF-8 terminal) stands for a pause
// in the input, a 0xFE byte for the end of one read.
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "pc/console/key_decoder.hpp"
#include "pc/console/keyboard.hpp"

namespace scan = pc::console::scan;
using pc::console::detail::KeyDecoder;

namespace {

constexpr std::uint8_t Pause = 0xFF;
constexpr std::uint8_t ReadEnd = 0xFE;

bool ourScanCode(std::uint8_t code) {
  switch (code) {
    case 3:  // Ctrl-@
    case scan::Home:
    case scan::Up:
    case scan::PgUp:
    case scan::Left:
    case scan::Right:
    case scan::End:
    case scan::Down:
    case scan::PgDn:
    case scan::Ins:
    case scan::Del: return true;
    default:
      return (code >= scan::F1 && code <= scan::F10) ||
             (code >= 16 && code <= 25) ||  // Alt-Q .. Alt-P
             (code >= 30 && code <= 38) ||  // Alt-A .. Alt-L
             (code >= 44 && code <= 50) ||  // Alt-Z .. Alt-M
             (code >= 120 && code <= 129);  // Alt-1 .. Alt-0
  }
}

std::string keysOf(const KeyDecoder::Keys& keys) { return std::string(keys.begin(), keys.end()); }

void checkKeys(const KeyDecoder::Keys& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (i + 1 >= keys.size() || !ourScanCode(keys[i + 1]))
      fuzz::fail("an extended key is 0 and one of our scan codes", fuzz::show(keysOf(keys)));
    ++i;
  }
}

// Fed after a pause, a key reads as itself and nothing else.
void checkFresh(KeyDecoder& decoder, const std::string& bytes, const std::string& want) {
  KeyDecoder::Keys keys;
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), keys);
  decoder.flush(keys);
  if (keysOf(keys) != want) fuzz::fail("a key after a pause reads as itself", fuzz::show(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  KeyDecoder::Keys keys;
  std::size_t fed = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == Pause) {
      decoder.flush(keys);
      if (decoder.pending()) fuzz::fail("nothing pending after a pause");
      continue;
    }
    if (data[i] == ReadEnd) {
      decoder.readEnded();
      continue;
    }
    decoder.feed(data[i], keys);
    ++fed;
    // An Esc held back may come out with the next byte, so a byte gives two keys at most
    // (0 and a scan code count as two).
    if (keys.size() > 2 * fed) fuzz::fail("no more keys than bytes allow");
  }
  decoder.flush(keys);
  if (decoder.pending()) fuzz::fail("nothing pending at the end of the input");
  checkKeys(keys);
  checkFresh(decoder, "a", "a");
  checkFresh(decoder, "\x1b[A", std::string{'\0', static_cast<char>(scan::Up)});
  checkFresh(decoder, "\x1bOP", std::string{'\0', static_cast<char>(scan::F1)});
  checkFresh(decoder, "\x1b", "\x1b");
  checkFresh(decoder,
             "\x1b"
             "c",
             std::string{'\0', 46});  // Alt-C
  return 0;
}
