// Reading the DOORPC_* settings from the environment, and the console they choose.
#include "pc/config/settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/config/setting_checks.hpp"
#include "pc/dev/serial.hpp"
#include "pc/run/machine.hpp"
#include "pc/run/run_steps.hpp"

// Sets DOORPC_ variables in the process's own environment, has readSettings turn them into a
// Settings, and checks either the fields or the one-line error. The fixture clears these variables
// before a test and restores them afterwards, since the environment is shared by the whole
// process. Further tests follow a Settings into the choice of console and into the path and serial
// checks, which can refuse what reading let through. The last test fills in a Settings by hand and
// needs no environment.
extern char** environ;

namespace {

// Each test starts from an environment without DOORPC_* and gets the old one back.
class SettingsEnv : public ::testing::Test {
 protected:
  // Names and values found by SetUp, kept as copies because the entries in environ go away with
  // unsetenv.
  std::vector<std::pair<std::string, std::string>> saved;

  void SetUp() override {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (entry.rfind("DOORPC_", 0) != 0) continue;
      auto eq = entry.find('=');
      saved.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    // The removal waits until the walk is over, as unsetenv changes the array that the loop above
    // steps through and an entry could be skipped.
    for (auto& [name, value] : saved) ::unsetenv(name.c_str());
  }
  void TearDown() override {
    // Names are gathered first and removed after the loop, for the same reason as in SetUp.
    std::vector<std::string> ours;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (entry.rfind("DOORPC_", 0) == 0) ours.push_back(entry.substr(0, entry.find('=')));
    }
    for (auto& name : ours) ::unsetenv(name.c_str());
    // Restoring comes after the removal, so a variable that only the test had set is gone and one
    // it had changed has its old value again.
    for (auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  }

  static void set(const char* name, const char* value) { ::setenv(name, value, 1); }
};

TEST_F(SettingsEnv, NothingSetGivesTheDefaults) {
  pc::config::Settings s;
  std::string error;
  ASSERT_TRUE(pc::config::readSettings(s, error)) << error;
  for (const auto& com : s.com) EXPECT_EQ(com, "");
  EXPECT_TRUE(s.fossil);
  EXPECT_EQ(s.uart, pc::config::UartKind::U16550A);
  EXPECT_EQ(s.dos, pc::config::DosKind::Dos5);
  EXPECT_EQ(s.video, pc::config::VideoKind::Color);
  // No start is an empty optional, which differs from a start of 0; the clock cases below include
  // both.
  EXPECT_FALSE(s.clockStart);
  EXPECT_EQ(s.clockRate, 1.0);
  for (const auto& d : s.drive) EXPECT_EQ(d, "");
  EXPECT_FALSE(s.console);
  EXPECT_EQ(s.keys, "");
  EXPECT_EQ(s.screen, "");
}

TEST_F(SettingsEnv, EveryVariableIsRead) {
  set("DOORPC_COM1", "listen:127.0.0.1:2323,telnet");
  set("DOORPC_COM8", "fd:5");
  set("DOORPC_FOSSIL", "off");
  set("DOORPC_UART", "8250B");
  set("DOORPC_DOS", "desqview");
  set("DOORPC_VIDEO", "color50");
  set("DOORPC_CLOCK", "1572900,x10");
  set("DOORPC_DRIVE_C", "/srv/bbs");
  set("DOORPC_DRIVE_Z", "/tmp");
  set("DOORPC_CONSOLE", "stream");
  set("DOORPC_KEYS", "/tmp/keys");
  set("DOORPC_SCREEN", "/tmp/screen");
  pc::config::Settings s;
  std::string error;
  ASSERT_TRUE(pc::config::readSettings(s, error)) << error;
  EXPECT_EQ(s.com[0], "listen:127.0.0.1:2323,telnet");
  // The ports count from 1 and the array from 0, so COM8 is element 7.
  EXPECT_EQ(s.com[7], "fd:5");
  EXPECT_FALSE(s.fossil);
  EXPECT_EQ(s.uart, pc::config::UartKind::U8250B);
  EXPECT_EQ(s.dos, pc::config::DosKind::Desqview);
  EXPECT_EQ(s.video, pc::config::VideoKind::Color50);
  EXPECT_EQ(s.clockStart, 1572900u);
  EXPECT_EQ(s.clockRate, 10.0);
  // Drives are indexed by their letter's distance from A: C is element 2 and Z is element 25.
  EXPECT_EQ(s.drive['C' - 'A'], "/srv/bbs");
  EXPECT_EQ(s.drive['Z' - 'A'], "/tmp");
  EXPECT_EQ(s.console, pc::config::ConsoleKind::Stream);
  EXPECT_EQ(s.keys, "/tmp/keys");
  EXPECT_EQ(s.screen, "/tmp/screen");
}

TEST_F(SettingsEnv, ClockValues) {
  struct Case {
    const char* value;
    std::optional<std::uint32_t> start;
    double rate;
  };
  // Both parts of the value are optional: "1000" leaves the rate at 1, and ",x60" leaves the start
  // empty. The largest start accepted here is 1573039, and 1573040 is among the bad values below.
  // The rates 0.01 and 10000 are accepted, while 0.009 and 10001 are refused.
  const Case cases[] = {
      {.value = "1000", .start = 1000, .rate = 1.0},
      {.value = ",x60", .start = std::nullopt, .rate = 60.0},
      {.value = "0,x1", .start = 0, .rate = 1.0},
      {.value = "1573039", .start = 1573039, .rate = 1.0},
      {.value = ",x0.5", .start = std::nullopt, .rate = 0.5},
      {.value = ",x0.01", .start = std::nullopt, .rate = 0.01},
      {.value = ",x10000", .start = std::nullopt, .rate = 10000.0},
  };
  for (const Case& c : cases) {
    set("DOORPC_CLOCK", c.value);
    // A fresh Settings for each case keeps a start or rate from the case before out of the
    // comparison.
    pc::config::Settings s;
    std::string error;
    ASSERT_TRUE(pc::config::readSettings(s, error)) << c.value << ": " << error;
    EXPECT_EQ(s.clockStart, c.start) << c.value;
    EXPECT_EQ(s.clockRate, c.rate) << c.value;
  }
}

TEST_F(SettingsEnv, BadValuesNameTheVariable) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;  // the whole line, or only its start when it ends in "..."
  };
  const Case cases[] = {
      {.name = "DOORPC_UART",
       .value = "x",
       .message = "DOORPC_UART: unknown chip 'x' (16550a, 16550, 16450, 8250b)"},
      {.name = "DOORPC_FOSSIL",
       .value = "yes",
       .message = "DOORPC_FOSSIL: unknown value 'yes' (on, off)"},
      {.name = "DOORPC_DOS",
       .value = "dos7",
       .message = "DOORPC_DOS: unknown system 'dos7' (dos5, dos3, dos6, nt, win3, os2, desqview)"},
      {.name = "DOORPC_VIDEO",
       .value = "vga",
       .message = "DOORPC_VIDEO: unknown adapter 'vga' (color, mono, cga, mda, color50)"},
      {.name = "DOORPC_CONSOLE",
       .value = "x11",
       .message = "DOORPC_CONSOLE: unknown console 'x11' (tty, stream, none)"},
      {.name = "DOORPC_CLOCK", .value = "noon", .message = "DOORPC_CLOCK: bad value 'noon'..."},
      {.name = "DOORPC_CLOCK",
       .value = "1573040",
       .message = "DOORPC_CLOCK: bad value '1573040'..."},
      {.name = "DOORPC_CLOCK", .value = ",60", .message = "DOORPC_CLOCK: bad value ',60'..."},
      {.name = "DOORPC_CLOCK", .value = ",x0", .message = "DOORPC_CLOCK: bad value ',x0'..."},
      {.name = "DOORPC_CLOCK", .value = ",x-2", .message = "DOORPC_CLOCK: bad value ',x-2'..."},
      {.name = "DOORPC_CLOCK", .value = "10,x", .message = "DOORPC_CLOCK: bad value '10,x'..."},
      {.name = "DOORPC_CLOCK", .value = "-5", .message = "DOORPC_CLOCK: bad value '-5'..."},
      // Rates that would stretch a pause into hours or end every wait at once.
      {.name = "DOORPC_CLOCK",
       .value = ",x0.0000001",
       .message = "DOORPC_CLOCK: bad value ',x0.0000001'..."},
      {.name = "DOORPC_CLOCK",
       .value = ",x0.009",
       .message = "DOORPC_CLOCK: bad value ',x0.009'..."},
      {.name = "DOORPC_CLOCK",
       .value = ",x10001",
       .message = "DOORPC_CLOCK: bad value ',x10001'..."},
  };
  for (const Case& c : cases) {
    set(c.name, c.value);
    pc::config::Settings s;
    std::string error;
    EXPECT_FALSE(pc::config::readSettings(s, error)) << c.name << "=" << c.value;
    std::string want = c.message;
    // The three dots are a mark of this table and not part of the message. They are cut off and
    // only that many characters are compared, so "DOORPC_CLOCK: bad value 'noon'..." leaves the
    // rest of the line open. A text of nothing but dots is not shortened, as an empty start would
    // match any error.
    if (want.size() > 3 && want.ends_with("...")) {
      want.resize(want.size() - 3);
      EXPECT_EQ(error.substr(0, want.size()), want);
    } else {
      EXPECT_EQ(error, want);
    }
    // Whatever the value, the message has to stay on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    ::unsetenv(c.name);
  }
}

TEST_F(SettingsEnv, ChoicesIgnoreCaseAndAnEmptyValueIsUnset) {
  set("DOORPC_UART", "16550A");
  set("DOORPC_DOS", "NT");
  set("DOORPC_VIDEO", "");
  pc::config::Settings s;
  std::string error;
  ASSERT_TRUE(pc::config::readSettings(s, error)) << error;
  EXPECT_EQ(s.uart, pc::config::UartKind::U16550A);
  EXPECT_EQ(s.dos, pc::config::DosKind::Nt);
  // Color is also the default, which is what an empty DOORPC_VIDEO has to give.
  EXPECT_EQ(s.video, pc::config::VideoKind::Color);
}

// The console writes to standard output; it cannot share it with the caller's line.
TEST_F(SettingsEnv, AConsoleOnTheLinesStandardOutputIsRefused) {
  set("DOORPC_COM2", "stdio,telnet");
  for (const char* console : {"tty", "stream"}) {
    set("DOORPC_CONSOLE", console);
    pc::config::Settings s;
    std::string error;
    EXPECT_FALSE(pc::config::readSettings(s, error)) << console;
    EXPECT_EQ(error.rfind("DOORPC_CONSOLE: ", 0), 0u) << error;
    // The message starts with the console's variable and must also name the port that holds
    // standard output, since changing either one settles the conflict.
    EXPECT_NE(error.find("DOORPC_COM2"), std::string::npos) << error;
  }
  set("DOORPC_CONSOLE", "none");
  // With the console at "none" nothing else wants standard output, so the same COM2 value is
  // accepted.
  pc::config::Settings s;
  std::string error;
  EXPECT_TRUE(pc::config::readSettings(s, error)) << error;
}

TEST_F(SettingsEnv, ChosenConsole) {
  pc::config::Settings s;
  s.console = pc::config::ConsoleKind::Stream;
  EXPECT_EQ(pc::run::detail::chosenConsole(s), pc::config::ConsoleKind::Stream);
  // Without an explicit console the choice depends on the ports and, failing those, on the
  // terminal.
  s.console.reset();
  s.com[0] = "stdio";
  EXPECT_EQ(pc::run::detail::chosenConsole(s), pc::config::ConsoleKind::None);
  // Options after the comma make no difference; the line still occupies standard output.
  s.com[0] = "stdio,telnet";
  EXPECT_EQ(pc::run::detail::chosenConsole(s), pc::config::ConsoleKind::None);
  s.com[0] = "fd:3";
  // The expected answer is worked out at run time, because the test may run in a terminal or with
  // its input or output redirected. Both have to be terminals for Tty.
  pc::config::ConsoleKind expected =
      ::isatty(0) && ::isatty(1) ? pc::config::ConsoleKind::Tty : pc::config::ConsoleKind::Stream;
  EXPECT_EQ(pc::run::detail::chosenConsole(s), expected);
}

// A value of any length gives a message of one readable line: its first 60 characters
// (those of the part the message is about) and "...".
TEST_F(SettingsEnv, LongValuesAreCutInMessages) {
  const std::string huge(100000, 'x');
  // Fifty letters are asked for and not sixty, because the part that is cut can begin with other
  // text: "listen:" takes 7 of the 60 characters and leaves 53.
  const std::string cut = std::string(50, 'x') + "...";
  struct Case {
    const char* name;
    std::string value;
  };
  const Case cases[] = {{.name = "DOORPC_UART", .value = huge},
                        {.name = "DOORPC_CLOCK", .value = huge},
                        {.name = "DOORPC_COM1", .value = huge},
                        {.name = "DOORPC_COM2", .value = "listen:" + huge},
                        {.name = "DOORPC_COM3", .value = "stdio,baud=" + huge},
                        {.name = "DOORPC_DRIVE_C", .value = "/" + huge},
                        {.name = "DOORPC_SCREEN", .value = "/" + huge + "/screen"}};
  for (const Case& c : cases) {
    set(c.name, c.value.c_str());
    pc::config::Settings s;
    std::string error;
    // The checks run in this order and stop at the first that fails, so error holds that one's
    // message. A case needs to be refused by one of the three, whichever it is.
    const bool ok = pc::config::readSettings(s, error) &&
                    pc::run::detail::checkSettingPaths(s, error) &&
                    pc::dev::detail::checkSerialSettings(s, error);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(error.rfind(std::string(c.name) + ": ", 0), 0u) << error.substr(0, 100);
    EXPECT_NE(error.find(cut), std::string::npos) << error.substr(0, 100);
    // With a value of 100000 characters, this bound fails if any part of the message repeats it
    // uncut.
    EXPECT_LT(error.size(), 220u) << c.name;
    ::unsetenv(c.name);
  }
}

TEST(SerialSettings, TcpPortsOutsideOneTo65535AreRefusedBeforeAnythingOpens) {
  struct Case {
    const char* value;
    bool ok;
  };
  // Ports 1 and 65535 are the ends of the accepted range. "00000" is zero despite its length,
  // 123456789012 doesn't fit in 32 bits, and "connect:h:" has no port at all. The values without
  // an address must pass untouched.
  const Case cases[] = {
      {.value = "listen:127.0.0.1:99999", .ok = false},
      {.value = "listen:127.0.0.1:0", .ok = false},
      {.value = "connect:localhost:65536", .ok = false},
      {.value = "connect:[::1]:00000", .ok = false},
      {.value = "listen:127.0.0.1:123456789012", .ok = false},
      {.value = "connect:h:", .ok = false},
      {.value = "listen:127.0.0.1:1", .ok = true},
      {.value = "connect:[::1]:65535,telnet", .ok = true},
      {.value = "stdio,pace", .ok = true},
      {.value = "fd:3", .ok = true},
  };
  for (const Case& c : cases) {
    pc::config::Settings s;
    // Element 3 is COM4, the name expected at the start of the error.
    s.com[3] = c.value;
    std::string error;
    EXPECT_EQ(pc::dev::detail::checkSerialSettings(s, error), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_EQ(error.rfind("DOORPC_COM4: bad address", 0), 0u) << error;
    }
  }
}

}  // namespace
