// Wiring of the COM ports and the FOSSIL from the settings.
#include <csignal>
#include <string>
#include <vector>

#include "pc/config/setting_checks.hpp"
#include "pc/config/settings.hpp"
#include "pc/console.hpp"
#include "pc/dev/fossil.hpp"
#include "pc/dev/serial.hpp"
#include "pc/dev/serial_wiring.hpp"
#include "pc/hw.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/line/web/line_ws.hpp"

namespace pc::dev {
namespace serial {
namespace {

// Always returns at least one part, so parseLine may read parts[0] even for an empty value. Empty
// parts are kept: "stdio," gives "stdio" and "", and parseLine refuses the second as an unknown
// option.
std::vector<std::string> splitCommas(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = s.find(',', start);
    // With no comma left the count is larger than the rest of the string, and substr cuts it to
    // what is there.
    parts.push_back(s.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Only plain digits pass, and at most six of them, so std::stoul can neither throw nor overflow.
// On failure `baud` keeps its old value.
bool parseBaud(const std::string& text, std::uint32_t& baud) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long n = std::stoul(text);
  if (n == 0 || n > 115200) return false;  // the divisor must be at least 1
  baud = static_cast<std::uint32_t>(n);
  return true;
}

// A DOORPC_COMn value taken apart: "kind:arg,option,...".
struct LineForm {
  // For "connect:bbs:23,telnet", backend is "connect:bbs:23", kind is "connect" and arg is
  // "bbs:23": only the first colon splits.
  std::string backend, kind, arg;
  line::LineOptions options;
};

// The value's form alone; nothing is opened.
bool parseLine(const std::string& value, LineForm& form, std::string& error) {
  const std::vector<std::string> parts = splitCommas(value);
  // Settled before the options are read, since the web options are accepted for a ws: line alone.
  const bool web = parts[0].rfind("ws:", 0) == 0;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& opt = parts[i];
    if (web && line::isWebOption(opt)) {
      form.options.web.push_back(opt);  // the web line reads them as it opens
    } else if (opt == "telnet") {
      form.options.telnet = true;
    } else if (opt == "utf8") {
      form.options.utf8 = true;
    } else if (opt == "pace") {
      form.options.pace = true;
    } else if (opt.rfind("baud=", 0) == 0) {
      if (!parseBaud(opt.substr(5), form.options.baud)) {
        error = "bad rate \"" + config::detail::shownValue(opt) + "\" (baud=1..115200)";
        return false;
      }
    } else {
      error = "unknown option \"" + config::detail::shownValue(opt) +
              "\" (telnet, utf8, baud=N, pace" +
              (web ? ", key=FILE, url=FILE, host=NAME, proxy=ADDRESS)" : ")");
      return false;
    }
  }
  form.backend = parts[0];
  const std::size_t colon = form.backend.find(':');
  form.kind = form.backend.substr(0, colon);
  form.arg = colon == std::string::npos ? std::string() : form.backend.substr(colon + 1);
  // The whole backend is compared, not its kind, so "stdio:x" ends in the unknown-line error.
  if (form.backend == "stdio") return true;
  if (colon != std::string::npos) {
    if (form.kind == "fd") return true;  // its number is checked as it is taken over
    if (form.kind == "connect" || form.kind == "listen")
      return line::checkHostPort(form.arg, error);
    if (form.kind == "ws") {
#ifdef QUILRY_WS_MISSING
      error = "ws: is not in this build, which lacked " QUILRY_WS_MISSING;
      return false;
#else
      return line::checkWebAddress(form.arg, error);
#endif
    }
    // An empty path, as in "tty:", falls through to the error below.
    if ((form.kind == "tty" || form.kind == "pty") && !form.arg.empty()) return true;
  }
  error = "unknown line \"" + config::detail::shownValue(form.backend) +
          "\" (stdio, fd:N, connect:HOST:PORT, listen:HOST:PORT, tty:PATH, pty:PATH, ws:HOST:PORT, "
          "ws:unix:PATH)";
  return false;
}

}  // namespace

// Parses the value first, so a malformed one opens nothing. On failure the result is null and
// `error` comes from parseLine or from the backend's own open function.
std::unique_ptr<line::Line> openLine(const std::string& value, std::string& error) {
  LineForm form;
  if (!parseLine(value, form, error)) return nullptr;
  if (form.backend == "stdio") return line::openStdioLine(form.options, error);
  if (form.kind == "fd") return line::openFdLine(form.arg, form.options, error);
  if (form.kind == "connect") return line::openConnectLine(form.arg, form.options, error);
  if (form.kind == "listen") return line::openListenLine(form.arg, form.options, error);
  if (form.kind == "tty") return line::openTtyLine(form.arg, form.options, error);
#ifndef QUILRY_WS_MISSING
  if (form.kind == "ws") return line::openWsLine(form.arg, form.options, error);
#endif
  // Only pty can be left here, because parseLine has refused every other kind. A new kind needs
  // its own branch above.
  return line::openPtyLine(form.arg, form.options, error);
}

}  // namespace serial

namespace detail {

// Stops at the first setting that fails; ports wired before it stay wired until unwireAll or
// serialShutdown.
bool serialBoot(const config::Settings& s, std::string& error) {
  std::signal(SIGPIPE, SIG_IGN);  // a caller gone is seen as an error from the write
  serial::installPics();
  theFossil().setResident(s.fossil);
  for (int i = 0; i < serial::PORTS; ++i) {
    const std::string& value = s.com[static_cast<std::size_t>(i)];
    // An empty setting leaves the port unwired, and wired(i) then returns nullptr.
    if (value.empty()) continue;
    std::string why;
    // A line that waits for its far side waits when the program opens the port.
    std::unique_ptr<line::Line> line = serial::openLine(value, why);
    if (!line) {
      error = "DOORPC_COM" + std::to_string(i + 1) + ": " + why;
      return false;
    }
    // The port takes ownership of the line. It also keeps the setting's text, to report when the
    // program first opens the port.
    serial::wire(i, std::move(line), s.uart, value);
  }
  return true;
}

// Shares parseLine with openLine, so both refuse the same forms. A bad fd number still passes here
// and shows only when the line is opened.
bool checkSerialSettings(const config::Settings& s, std::string& error) {
  for (int i = 0; i < serial::PORTS; ++i) {
    const std::string& value = s.com[static_cast<std::size_t>(i)];
    if (value.empty()) continue;
    serial::LineForm form;
    std::string why;
    if (!serial::parseLine(value, form, why)) {
      error = "DOORPC_COM" + std::to_string(i + 1) + ": " + why;
      return false;
    }
  }
  return true;
}

// Each port first sends what its UART and FOSSIL still hold and closes its line; only then are the
// ports destroyed.
void serialShutdown() {
  for (int i = 0; i < serial::PORTS; ++i)
    if (serial::WiredPort* p = serial::wired(i)) p->shutdown();
  // With the registry empty, a second call finds no port to shut down.
  serial::unwireAll();
}

// Unwires without WiredPort::shutdown, so bytes still queued in a UART are not pushed out first.
void serialReset() {
  serial::unwireAll();
  fossil::stallLimitNs() = fossil::STALL_LIMIT_NS;
  line::setCarriersDropped(false);
  hw::picPair().reset();
  // Attaches the pair again after its reset and restores the timed service and interrupt source.
  serial::installPics();
}

void dropAllCarriers() {
  // Clears again only in serialReset.
  line::setCarriersDropped(true);
  for (int i = 0; i < serial::PORTS; ++i) {
    if (serial::WiredPort* p = serial::wired(i)) {
      p->line().farHangUp();
      // Lets the UART read the modem signals again, so a lost carrier reaches the MSR and can
      // raise an interrupt without waiting for a register access.
      p->sync();
    }
  }
}

}  // namespace detail
}  // namespace pc::dev
