// The machine's settings from the environment (DOORPC_*).
#include "pc/config/settings.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "pc/config/setting_checks.hpp"
#include "pc/config/setting_names.hpp"
#include "pc/hw.hpp"

// Turns the DOORPC_* environment variables into one Settings value, or into a message about the
// variable that could not be used. readSettings checks the names first, then fills a local
// Settings step by step and stops at the first bad value, so the caller's object changes only once
// everything has passed. Variables with a fixed set of words go through choose and a table, the
// clock has its own parser, and free text is copied as given. Reading does not install anything:
// settings() returns a separate object that changes only through core::setSettings.
extern char** environ;

namespace pc::config {

namespace {

Settings current;

// Folds ASCII letters only, whatever the locale; other bytes pass through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An unset or empty variable leaves the default.
bool get(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return false;
  value = v;
  return true;
}

template <typename T>
struct Choice {
  const char* word;
  T value;
};

// True means that out is usable: either a word matched, or the variable is unset or empty and out
// keeps the default it came in with. Only the user's value is lowered, so the words in a table
// must be in lower case to match.
template <typename T, std::size_t N>
bool choose(const char* var, const char* what, const Choice<T> (&table)[N], T& out,
            std::string& error) {
  std::string value;
  if (!get(var, value)) return true;
  std::string key = lower(value);
  for (const auto& c : table) {
    if (key == c.word) {
      out = c.value;
      return true;
    }
  }
  std::string words;
  for (const auto& c : table) {
    if (!words.empty()) words += ", ";
    words += c.word;
  }
  error = std::string(var) + ": unknown " + what + " '" + detail::shownValue(value) + "' (" +
          words + ")";
  return false;
}

bool parseDecimal(std::string_view s, std::uint64_t& out) {
  // Twelve digits at most keep the result below 10^12, so the 64-bit sum cannot overflow. Leading
  // zeros count towards the twelve.
  if (s.empty() || s.size() > 12) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Slower would stretch a 1.5-second pause into hours; faster would end every wait of the
// program before it could be seen.
constexpr double MinRate = 0.01;
constexpr double MaxRate = 10000;

bool parseRate(std::string_view s, double& out) {
  if (s.empty()) return false;
  // Keeps from strtod the forms it would also accept: signs, exponents, hex, "inf" and leading
  // blanks.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  std::string text(s);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The end test refuses leftovers, as in "1.2.3", and a lone ".", where strtod converts nothing.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v) || v < MinRate ||
      v > MaxRate)
    return false;
  out = v;
  return true;
}

// "[START][,xRATE]": "1000", ",x60", "1572900,x10".
bool parseClock(std::string_view value, Settings& s) {
  // Without a comma the whole value is the start. "1572900,x10" gives 1572900 and a rate of 10;
  // ",x60" leaves clockStart unset; "1000," is refused because a comma must bring a rate.
  std::string_view start = value, rate;
  if (auto comma = value.find(','); comma != std::string_view::npos) {
    start = value.substr(0, comma);
    rate = value.substr(comma + 1);
    if (rate.empty() || (rate[0] != 'x' && rate[0] != 'X')) return false;
    rate.remove_prefix(1);
    // The rate is stored before the start is checked, so a false return can leave s half changed;
    // readSettings then drops s.
    if (!parseRate(rate, s.clockRate)) return false;
  }
  if (!start.empty()) {
    std::uint64_t ticks = 0;
    // The range is tested on the 64-bit number, before the cast, so a huge value cannot wrap into
    // a valid one.
    if (!parseDecimal(start, ticks) || ticks >= hw::TicksPerDay) return false;
    s.clockStart = static_cast<std::uint32_t>(ticks);
  }
  return true;
}

bool lineOnStdio(const std::string& com) { return com == "stdio" || com.rfind("stdio,", 0) == 0; }

}  // namespace

bool readSettings(Settings& out, std::string& error) {
  if (!checkSettingNames(environ, error)) return false;
  Settings s;
  for (int n = 0; n < 8; ++n) {
    std::string name = "DOORPC_COM" + std::to_string(n + 1);
    get(name.c_str(), s.com[static_cast<std::size_t>(n)]);
  }

  static constexpr Choice<bool> fossils[] = {{"on", true}, {"off", false}};
  if (!choose("DOORPC_FOSSIL", "value", fossils, s.fossil, error)) return false;

  static constexpr Choice<UartKind> uarts[] = {{"16550a", UartKind::U16550A},
                                               {"16550", UartKind::U16550},
                                               {"16450", UartKind::U16450},
                                               {"8250b", UartKind::U8250B}};
  if (!choose("DOORPC_UART", "chip", uarts, s.uart, error)) return false;

  static constexpr Choice<DosKind> systems[] = {
      {"dos5", DosKind::Dos5},        {"dos3", DosKind::Dos3},
      {"dos6", DosKind::Dos6},        {"nt", DosKind::Nt},
      {"win3", DosKind::Win3},        {"os2", DosKind::Os2},
      {"desqview", DosKind::Desqview}};
  if (!choose("DOORPC_DOS", "system", systems, s.dos, error)) return false;

  static constexpr Choice<VideoKind> adapters[] = {{"color", VideoKind::Color},
                                                   {"mono", VideoKind::Mono},
                                                   {"cga", VideoKind::Cga},
                                                   {"mda", VideoKind::Mda},
                                                   {"color50", VideoKind::Color50}};
  if (!choose("DOORPC_VIDEO", "adapter", adapters, s.video, error)) return false;

  std::string clock;
  if (get("DOORPC_CLOCK", clock) && !parseClock(clock, s)) {
    error =
        "DOORPC_CLOCK: bad value '" + detail::shownValue(clock) +
        "' ([START][,xRATE]: START a tick count below 1573040, RATE a factor from 0.01 to 10000)";
    return false;
  }

  for (char d = 'C'; d <= 'Z'; ++d) {
    // Slots count from A, so C goes to index 2 and Z to 25.
    std::string name = std::string("DOORPC_DRIVE_") + d;
    get(name.c_str(), s.drive[static_cast<std::size_t>(d - 'A')]);
  }

  static constexpr Choice<ConsoleKind> consoles[] = {
      {"tty", ConsoleKind::Tty}, {"stream", ConsoleKind::Stream}, {"none", ConsoleKind::None}};
  ConsoleKind console = ConsoleKind::None;
  std::string consoleValue;
  // choose returns true for an unset variable too, so get is asked first: s.console must stay
  // unset then, which differs from an explicit "none".
  if (get("DOORPC_CONSOLE", consoleValue)) {
    if (!choose("DOORPC_CONSOLE", "console", consoles, console, error)) return false;
    s.console = console;
  }
  // A console on standard output would mix the sysop's screen into the caller's line.
  if (s.console && *s.console != ConsoleKind::None) {
    // Needs the com entries read above, so it has to stay after that loop.
    for (int n = 0; n < 8; ++n) {
      if (lineOnStdio(s.com[static_cast<std::size_t>(n)])) {
        error = "DOORPC_CONSOLE: '" + detail::shownValue(consoleValue) +
                "' needs standard output, which DOORPC_COM" + std::to_string(n + 1) +
                " uses for the line (use none)";
        return false;
      }
    }
  }

  get("DOORPC_KEYS", s.keys);
  get("DOORPC_SCREEN", s.screen);
  get("DOORPC_LOG", s.log);
  out = std::move(s);
  return true;
}

const Settings& settings() { return current; }

namespace core {
// Overwrites the one shared object in place, so references obtained earlier from settings() see
// the new values.
void setSettings(const Settings& s) { current = s; }
}  // namespace core

}  // namespace pc::config
