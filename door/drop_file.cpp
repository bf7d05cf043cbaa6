// Reading and writing the drop file.
#include "door/drop_file.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "door/numbers.hpp"
#include "door/session.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/hw.hpp"
#include "pc/run.hpp"
#include "terminal/text.hpp"

namespace {

// A value beyond the field's range reads as the field's largest value, however many
// digits it has: wrapping it could turn a bad port number into a local call or a bad
// record number into another player.
template <class T>
T numberField(const std::string& text) {
  const auto v = parseDecimalAnyLength(text);
  if (!v) return 0;
  if (*v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max())
    return std::numeric_limits<T>::max();
  return static_cast<T>(*v);
}

void showDropFileFailure() {
  pc::console::writeLine("The INFO.* file was ** NOT ** found!!!");
  pc::hw::delay(1500);
}

[[noreturn]] void dropFileFailure() {
  showDropFileFailure();
  pc::dos::halt(0);
}

}  // namespace

void parseDropLines(const std::string (&lines)[14], DropInfo& info, std::uint16_t& minutes) {
  info.recordNumber = numberField<std::uint16_t>(lines[0]);
  info.graphicsMode = numberField<std::uint8_t>(lines[1]);
  info.ripFlag = lines[2] == "RIP YES";
  info.fairyFlag = lines[3] == "FAIRY YES";
  minutes = numberField<std::uint16_t>(lines[4]);
  info.line6Text = lines[5];
  info.nameFirst = lines[6];
  info.nameLast = lines[7];
  info.commPort = numberField<std::uint8_t>(lines[8]);
  info.connectSpeed = numberField<std::int32_t>(lines[9]);
  info.line11Number = numberField<std::int32_t>(lines[10]);
  info.useFossil = lines[11] == "FOSSIL";
  info.hostLine13 = lines[12];
  info.cleanMode = lines[13] == "CLEAN MODE ON";
}

void formatDropLines(const DropInfo& info, std::string (&lines)[14]) {
  lines[0] = std::to_string(info.recordNumber);
  lines[1] = std::to_string(info.graphicsMode);
  lines[2] = info.ripFlag ? "RIP YES" : "RIP NO";
  lines[3] = info.fairyFlag ? "FAIRY YES" : "FAIRY NO";
  lines[4] = std::to_string(info.minutesLeft);
  lines[5] = info.line6Text;
  lines[6] = info.nameFirst;
  lines[7] = info.nameLast;
  lines[8] = std::to_string(info.commPort);
  lines[9] = std::to_string(info.connectSpeed);
  lines[10] = std::to_string(info.line11Number);
  lines[11] = info.useFossil ? "FOSSIL" : "INTERNAL";
  lines[12] = info.hostLine13;
  lines[13] = info.cleanMode ? "CLEAN MODE ON" : "CLEAN MODE OFF";
}

std::uint16_t readDropFile() {
  // The first failure stands and later operations are skipped; it is looked at once,
  // after the file is closed.
  pc::dos::File f;
  std::uint16_t result = f.open(session.dropFileName, pc::dos::File::Mode::Read);
  std::string lines[14];
  bool eof = false;
  for (std::string& l : lines) {
    if (result != 0) break;
    if (eof) break;  // missing lines stay empty
    result = f.readLine(l, eof);
    l = cutText(l);
  }
  if (f.isOpen()) {
    const std::uint16_t closed = f.close();
    if (result == 0) result = closed;
  }
  if (result != 0) {
    pc::run::report::fileSought(session.dropFileName);
    pc::run::report::ending(pc::run::report::Ending::NoDropFile);
    dropFileFailure();
  }
  std::uint16_t minutes = 0;
  parseDropLines(lines, callLink.dropInfo, minutes);
  // A record or port line that is no number still reads as 0, as LORD's own reader takes
  // it, but the sysop hears of it: it picks the first player, or makes the call local.
  if (!parseDecimalAnyLength(lines[0]))
    pc::run::report::notANumber(session.dropFileName, 1, lines[0], "0, the first player's record");
  if (!parseDecimalAnyLength(lines[8]))
    pc::run::report::notANumber(session.dropFileName, 9, lines[8], "0, a local call");
  return minutes;
}

bool writeDropFile() {
  std::string lines[14];
  formatDropLines(callLink.dropInfo, lines);
  // Replaced whole: killed or out of space half way, LORD still finds the file it wrote.
  const std::string name = joinText({"INFO.", session.nodeText});
  pc::dos::File f;
  std::string text;
  for (const std::string& l : lines) text.append(l).append("\r\n");
  std::uint16_t result = f.replace(name);
  if (result == 0) result = f.write(text.data(), text.size());
  if (result == 0) result = f.close();
  if (result != 0) {
    pc::run::report::notWritten(name, result);
    showDropFileFailure();
  }
  return result == 0;
}
