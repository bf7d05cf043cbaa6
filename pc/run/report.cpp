// What the program reported about its run, and the sysop's hint drawn from it.
#include "pc/run/report.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/config/host_paths.hpp"
#include "pc/config/setting_checks.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/dos/replace.hpp"
#include "pc/line/cp437.hpp"
#include "pc/run/machine.hpp"
#include "pc/run/run_report.hpp"

namespace pc::run {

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
  std::string errorLine;  // CP437; "" when none
  std::string what;       // the value the ending is about
  std::string ioFile;     // DOS name of an I/O error ending
  std::uint16_t ioError = 0;
  bool savedBefore = false;          // that error was the shutdown's second write of the record
  std::vector<std::string> notices;  // lines of the file that hold no number, as said
  // The machine's own notes.
  std::string refusal, runtimeError, waitStopped;
  int lineCom = 0;  // COM number the program opened; 0: none
  std::string lineValue, caller;
  std::string lineNotes;  // "COM1: 3 upgrades refused"
  std::chrono::steady_clock::time_point callStart = std::chrono::steady_clock::now();
};

Reported reported;

// The host path a DOS name stands for, as far as the drive mapping goes, for a message;
// "" with `driveHint` set when its drive letter is not mapped.
std::string lookedFor(std::string_view dosName, const config::Settings& s, std::string& driveHint) {
  std::string path;
  if (dos::hostPath(dosName, path) == 0) return path;  // the file itself is missing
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

// Why a file could not be opened, where its DOS error does not say it: by the name the
// program gave, or the host path it stands for.
std::string refusalOf(std::string_view dosName, const std::string& path) {
  std::string why = dos::detail::whyRefused(dosName);
  return why.empty() && !path.empty() ? dos::detail::whyRefused(path) : why;
}

// An absolute path for a message, where the name was relative to the current folder.
std::string absolutePath(const std::string& path) {
  std::string full;
  return config::detail::absoluteHostPath(path, full) ? config::detail::normalHostPath(full) : path;
}

// A line's text as the sysop reads it: quoted, its control characters as escapes, the
// rest from CP437 (a long text cut as settings are).
std::string quotedText(std::string_view cp437) {
  constexpr std::size_t Shown = 60;
  std::string out = "\"";
  for (const char c : cp437.substr(0, Shown)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += Hex[u >> 4];
      out += Hex[u & 0x0F];
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += line::cp437ToUtf8(std::string_view(&c, 1));
    }
  }
  return out + (cp437.size() > Shown ? "\"..." : "\"");
}

}  // namespace

namespace report {

void ending(Ending how, std::string_view what) {
  if (reported.ending != Ending::None) return;
  reported.ending = how;
  reported.what = what;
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
void ioError(std::string_view dosName, std::uint16_t dosError) {
  if (!reported.ioFile.empty()) return;
  reported.ioFile = dosName;
  reported.ioError = dosError;
}

void notANumber(std::string_view dosName, int lineNumber, std::string_view text,
                std::string_view readAs) {
  reported.notices.push_back(dos::detail::shownName(dosName) + " line " +
                             std::to_string(lineNumber) + ": " + quotedText(text) +
                             " is not a number; read as " + std::string(readAs));
}

void savedBefore(std::string_view dosName, std::uint16_t dosError) {
  ioError(dosName, dosError);
  reported.savedBefore = reported.ioFile == dosName;
}

}  // namespace report

namespace detail {

void resetReport() { reported = Reported{}; }

void noteRefusal(const std::string& message) { reported.refusal = message; }
void noteRuntimeError(const std::string& message) { reported.runtimeError = message; }
void noteLine(int comNumber, const std::string& value) {
  if (reported.lineCom != 0) return;
  reported.lineCom = comNumber;
  reported.lineValue = value;
}
void noteCaller(const std::string& address) { reported.caller = address; }
void noteLineNote(int comNumber, const std::string& note) {
  if (!reported.lineNotes.empty()) reported.lineNotes += "; ";
  reported.lineNotes += "COM" + std::to_string(comNumber) + ": " + note;
}
void noteCallStart() { reported.callStart = std::chrono::steady_clock::now(); }
void noteWaitStopped(const std::string& message) {
  report::ending(report::Ending::WaitStopped);
  reported.waitStopped = message;
}

namespace {

// The line on the likely cause of the ending; "" when none.
std::string causeLine(const config::Settings& s) {
  using report::Ending;
  switch (reported.ending) {
    case Ending::PortNotOpened: {
      if (reported.port < 1 || reported.port > 8) return "";
      const std::string com = std::to_string(reported.port);
      const std::string& value = s.com[static_cast<std::size_t>(reported.port - 1)];
      if (value.empty())
        return "COM" + com + ": the drop file names this port, but DOORPC_COM" + com +
               " is not set (e.g. DOORPC_COM" + com + "=stdio)";
      if (reported.what == "FOSSIL" && !s.fossil)
        return "COM" + com + ": the drop file asks for the FOSSIL driver, but DOORPC_FOSSIL=off";
      return "COM" + com + ": the port did not open" +
             (reported.what.empty() ? std::string() : " with the " + reported.what + " driver") +
             " (DOORPC_COM" + com + "=" + config::detail::shownValue(value) + ")";
    }
    case Ending::NoDropFile: {
      if (reported.file.empty()) return "";
      std::string driveHint;
      const std::string path = lookedFor(reported.file, s, driveHint);
      const std::string head =
          dos::detail::shownName(reported.file) + ": the drop file could not be read";
      if (!driveHint.empty()) return head + ": " + driveHint;
      if (std::string why = refusalOf(reported.file, path); !why.empty()) return head + ": " + why;
      return head + " (looked for " + absolutePath(path) + ")";
    }
    case Ending::BadNode:
      return config::detail::shownValue(line::cp437ToUtf8(reported.what)) +
             ": the node, the first argument, is not a number (the arguments are NODE and "
             "LORD's directory, as in: 1 C:\\LORD)";
    case Ending::BadPort:
      return "the drop file names port " + config::detail::shownValue(reported.what) +
             " on line 9: 0 is a local call, 1 to 8 are COM1 to COM8";
    case Ending::WaitStopped: return reported.waitStopped;
    default: return "";
  }
}

// The error line as the sysop reads it: with the host path its DOS name stands for, or
// why the file was refused, the name in one style.
std::string sysopErrorLine(const config::Settings& s) {
  std::string line = line::cp437ToUtf8(reported.errorLine);
  if (line.empty() || reported.ioFile.empty()) return line;
  const std::string shown = dos::detail::shownName(reported.ioFile);
  if (shown != reported.ioFile) {
    if (const std::size_t at = line.rfind(reported.ioFile); at != std::string::npos)
      line.replace(at, reported.ioFile.size(), shown);
  }
  const std::string saved =
      reported.savedBefore ? "; the shutdown's second write, the record was saved before it" : "";
  std::string driveHint;
  const std::string path = lookedFor(reported.ioFile, s, driveHint);
  if (!driveHint.empty()) return line + ": " + driveHint + saved;
  if (std::string why = refusalOf(reported.ioFile, path);
      !why.empty() && line.find(why) == std::string::npos)
    return line + ": " + why + saved;
  return (path == shown ? line : line + " (" + path + ")") + saved;
}

// One field of the log: no tab or line end may break the line.
std::string field(std::string text) {
  if (text.empty()) return "-";
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

}  // namespace

std::vector<std::string> sysopLines(const config::Settings& s) {
  std::vector<std::string> lines = reported.notices;
  if (!reported.runtimeError.empty()) lines.push_back("Runtime error: " + reported.runtimeError);
  if (std::string e = sysopErrorLine(s); !e.empty()) lines.push_back(std::move(e));
  if (std::string w = notWrittenLine(); !w.empty()) lines.push_back(std::move(w));
  if (std::string c = causeLine(s); !c.empty()) lines.push_back(std::move(c));
  return lines;
}

std::string notWrittenLine() {
  if (reported.unwritten.empty()) return "";
  const std::string head =
      dos::detail::shownName(reported.unwritten) +
      ": could not be written back: " + dos::dosErrorText(reported.unwrittenError);
  std::string path;
  if (dos::hostPath(reported.unwritten, path) != 0) return head;
  if (std::string why = refusalOf(reported.unwritten, path); !why.empty()) return head + ": " + why;
  return head + " (" + absolutePath(path) + ")";
}

namespace {

std::string callEnding(int exitCode) {
  using report::Ending;
  if (reported.ending == Ending::WaitStopped) return "stopped waiting";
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
    case Ending::WaitStopped: return "stopped waiting";
    case Ending::Done: return "done";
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

// The run's line: when, program, node, player, ending, minutes left, then the line, the
// caller, the call's seconds and a detail, tab-separated, "-" where not known.
// CP437 becomes UTF-8 with every control byte as its glyph, so no tab or line end in a
// player's name can break the line.
std::string logLine(std::string_view when, std::string_view program, int exitCode,
                    const config::Settings& s) {
  const bool known = reported.callKnown;
  std::string out(when);
  out += '\t';
  out += program;
  out += '\t';
  out += known && !reported.node.empty() ? line::cp437ToUtf8(reported.node) : "-";
  out += '\t';
  out += known && !reported.player.empty() ? line::cp437ToUtf8(reported.player) : "-";
  out += '\t';
  out += endingText(exitCode);
  out += '\t';
  out += reported.minutesLeft >= 0 ? std::to_string(reported.minutesLeft) : "-";
  out += '\t';
  out += reported.lineCom != 0 ? field("COM" + std::to_string(reported.lineCom) + " " +
                                       config::detail::shownValue(reported.lineValue))
                               : "-";
  out += '\t';
  out += field(reported.caller);
  out += '\t';
  const std::chrono::duration<double> lasted =
      std::chrono::steady_clock::now() - reported.callStart;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", lasted.count());
  out += seconds;
  out += '\t';
  // What failed: the machine's refusal or stop first, then what the program showed, then
  // the cause the machine sees.
  std::string detail = !reported.refusal.empty()        ? reported.refusal
                       : !reported.runtimeError.empty() ? reported.runtimeError
                       : !reported.waitStopped.empty()  ? reported.waitStopped
                                                        : sysopErrorLine(s);
  if (detail.empty()) detail = causeLine(s);
  std::string notices;
  for (const std::string& notice : reported.notices)
    notices += (notices.empty() ? "" : "; ") + notice;
  if (!notices.empty()) detail = detail.empty() ? notices : notices + "; " + detail;
  // What the lines saw besides (refused browsers), after what failed.
  if (!reported.lineNotes.empty()) detail += (detail.empty() ? "" : "; ") + reported.lineNotes;
  out += field(detail);
  out += '\n';
  return out;
}

}  // namespace detail
}  // namespace pc::run
