// What the program reported about its run, and the sysop's hint drawn from it.
#include "pc/run/report.hpp"

#include <filesystem>
#include <string>

#include "pc/dos.hpp"
#include "pc/host.hpp"
#include "pc/run/run_report.hpp"

namespace pc {

namespace {

struct Reported {
  report::Ending ending = report::Ending::None;
  bool callKnown = false;
  std::string node, player;  // player in CP437
  int minutesLeft = -1;      // -1: not known
  int port = 0;              // COM number that would not open; 0: none
  std::string file;          // DOS name that could not be read
  std::string unwritten;     // DOS name that could not be written back
  std::uint16_t unwrittenError = 0;
  std::string errorLine;     // CP437; "" when none
};

Reported reported;

// The host path a DOS name stands for, as far as the drive mapping goes, for a message;
// "" with `driveHint` set when its drive letter is not mapped.
std::string lookedFor(std::string_view dosName, const Settings& s, std::string& driveHint) {
  std::string path;
  if (hostPath(dosName, path) == 0) return path;  // the file itself is missing
  // A folder on the way is missing: the name as it maps, letter for letter.
  std::string_view rest = dosName;
  if (dosName.size() >= 2 && dosName[1] == ':') {
    char letter = dosName[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const std::string drive = std::string(1, letter) + ":";
    if (letter < 'C' || letter > 'Z') {
      driveHint = "drive " + drive + " cannot be mapped (DOORPC_DRIVE_C to DOORPC_DRIVE_Z)";
      return "";
    }
    path = s.drive[static_cast<std::size_t>(letter - 'A')];
    if (path.empty()) {
      driveHint = "drive " + drive + " is not mapped (set DOORPC_DRIVE_" + letter + ")";
      return "";
    }
    rest.remove_prefix(2);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    if (path.back() != '/') path += '/';
  }
  for (char c : rest) path += c == '\\' ? '/' : c;
  return path;
}

}  // namespace

namespace report {

void ending(Ending how) {
  if (reported.ending == Ending::None) reported.ending = how;
}

void call(std::string_view node, std::string_view player) {
  reported.callKnown = true;
  reported.node = node;
  reported.player = player;
}

void minutesLeft(int minutes) { reported.minutesLeft = minutes; }
void portSought(int comNumber) { reported.port = comNumber; }
void fileSought(std::string_view dosName) { reported.file = dosName; }
void notWritten(std::string_view dosName, std::uint16_t dosError) {
  if (!reported.unwritten.empty()) return;
  reported.unwritten = dosName;
  reported.unwrittenError = dosError;
}
void errorLine(std::string_view line) {
  if (reported.errorLine.empty()) reported.errorLine = line;
}

}  // namespace report

namespace detail {

void resetReport() { reported = Reported{}; }

std::string settingHint(const Settings& s) {
  using report::Ending;
  if (reported.ending == Ending::PortNotOpened && reported.port >= 1 && reported.port <= 8 &&
      s.com[static_cast<std::size_t>(reported.port - 1)].empty()) {
    const std::string com = std::to_string(reported.port);
    return "COM" + com + ": the drop file names this port, but DOORPC_COM" + com +
           " is not set (e.g. DOORPC_COM" + com + "=stdio)";
  }
  if (reported.ending == Ending::NoDropFile && !reported.file.empty()) {
    std::string driveHint;
    const std::string path = lookedFor(reported.file, s, driveHint);
    const std::string head = reported.file + ": the drop file could not be read";
    return driveHint.empty() ? head + " (looked for " + path + ")" : head + ": " + driveHint;
  }
  return "";
}

std::string errorLine() { return cp437ToUtf8(reported.errorLine); }

std::string notWrittenLine() {
  if (reported.unwritten.empty()) return "";
  std::string path, where;
  if (hostPath(reported.unwritten, path) == 0) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    where = " (" + (ec ? path : full.string()) + ")";
  }
  return reported.unwritten + ": could not be written back: " + dosErrorText(reported.unwrittenError) + where;
}

namespace {

std::string callEnding(int exitCode) {
  using report::Ending;
  if (exitCode == 1) return "setting refused";
  if (exitCode == 255) return "runtime error";
  if (exitCode != 0) return "I/O error " + std::to_string(exitCode);
  switch (reported.ending) {
    case Ending::None: return "done";
    case Ending::VisitDone: return "visit done";
    case Ending::Usage: return "usage text";
    case Ending::BadNode: return "bad node";
    case Ending::NoDropFile: return "no drop file";
    case Ending::BadPort: return "bad port";
    case Ending::PortNotOpened: return "port not opened";
    case Ending::SendFailed: return "send failed";
    case Ending::TimeLimit: return "time limit";
    case Ending::CarrierLost: return "carrier lost";
    case Ending::KeyboardTimeout: return "keyboard timeout";
    case Ending::SysopKickOff: return "F10";
    case Ending::Signal: return "signal";
    case Ending::InputEnded: return "console input ended";
  }
  return "done";
}

}  // namespace

std::string endingText(int exitCode) {
  std::string text = callEnding(exitCode);
  if (!reported.unwritten.empty())
    text += ", " + reported.unwritten + " not written back (I/O error " +
            std::to_string(reported.unwrittenError) + ")";
  return text;
}

// The log's fields of the call: node, player, minutes left ("-" where not known).
// Tab-separated: when, program, node, player, ending, minutes left; "-" where not known.
// CP437 becomes UTF-8 with every control byte as its glyph, so no tab or line end in a
// player's name can break the line.
std::string logLine(std::string_view when, std::string_view program, int exitCode) {
  const bool known = reported.callKnown;
  std::string out(when);
  out += '\t';
  out += program;
  out += '\t';
  out += known && !reported.node.empty() ? cp437ToUtf8(reported.node) : "-";
  out += '\t';
  out += known && !reported.player.empty() ? cp437ToUtf8(reported.player) : "-";
  out += '\t';
  out += endingText(exitCode);
  out += '\t';
  out += reported.minutesLeft >= 0 ? std::to_string(reported.minutesLeft) : "-";
  out += '\n';
  return out;
}

}  // namespace detail
}  // namespace pc
