// The sysop's help line (F1) from the streamed console: the multitasker marks, the
// caller's screen type and the driver, as the drop file and the host set them.
#include "e2e/e2e_fixture.hpp"

namespace e2e {
namespace {

// One row of the table: graphics and driver go into the drop file, dos goes into DOORPC_DOS, and
// tail is the text these three must produce together.
struct HelpCase {
  const char* name;
  const char* graphics;
  const char* driver;  // line 12
  const char* dos;
  // Starts with the separator, since it is joined straight onto "F10 Kick Off". The multitasker
  // mark, if there is one, comes first, then the screen type, then the driver.
  const char* tail;  // what follows "F10 Kick Off"
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HelpCase; without it a failing case would be printed as raw bytes.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpLine : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpLine, ShowsScreenTypeDriverAndHost) {
  const HelpCase& c = GetParam();
  Call call;
  call.drop.graphics = c.graphics;
  call.drop.driver = c.driver;
  KeysFifo keys;
  DoorProcess& door = call.start({{"DOORPC_KEYS", keys.path()}, {"DOORPC_DOS", c.dos}});
  ASSERT_TRUE(keys.open());
  ASSERT_TRUE(door.waitCaller(kEnter));
  // Both waits below look only at console output after a saved offset. The second needs it most: a
  // status line drawn before F1 was pressed could otherwise satisfy it at once.
  const std::size_t from = door.console().size();
  keys.send("\x1bOP");  // F1
  const std::string help = "F1 Help \u25BAF2 Chat \u25BAF7 +2 \u25BAF8 -2 \u25BAF10 Kick Off";
  EXPECT_TRUE(door.waitConsole(help + c.tail, 10s, from)) << door.console().substr(from);
  const std::size_t again = door.console().size();
  keys.send("\x1bOP");  // back to the first line
  EXPECT_TRUE(door.waitConsole("Lady Ink \u25BAQuillery 1.15 \u25BANode 1 19200", 10s, again));
  // The caller's "n" turns down the entry prompt and leads to the pause; the space answers that,
  // so the door can end by itself with 0.
  door.send("n");
  ASSERT_TRUE(door.waitCaller(kMore));
  door.send(" ");
  EXPECT_EQ(door.wait(), 0);
}

// Graphics "1" gives .ASC while "2" and "3" both give .ANS; FOSSIL reads as Fossil and INTERNAL as
// UART. The dos3 and dos5 hosts add no mark, whereas os2, win3 and desqview put theirs in front.
INSTANTIATE_TEST_SUITE_P(StatusLine, HelpLine,
                         testing::Values(HelpCase{.name = "AnsiFossil",
                                                  .graphics = "3",
                                                  .driver = "FOSSIL",
                                                  .dos = "dos5",
                                                  .tail = "\u25BA.ANS \u25BAFossil "},
                                         HelpCase{.name = "AsciiUart",
                                                  .graphics = "1",
                                                  .driver = "INTERNAL",
                                                  .dos = "dos5",
                                                  .tail = "\u25BA.ASC \u25BAUART "},
                                         HelpCase{.name = "Ansi2Uart",
                                                  .graphics = "2",
                                                  .driver = "INTERNAL",
                                                  .dos = "dos3",
                                                  .tail = "\u25BA.ANS \u25BAUART "},
                                         HelpCase{.name = "OS2",
                                                  .graphics = "3",
                                                  .driver = "FOSSIL",
                                                  .dos = "os2",
                                                  .tail = "\u25BAOS/2 \u25BA.ANS \u25BAFossil "},
                                         HelpCase{.name = "Windows",
                                                  .graphics = "3",
                                                  .driver = "FOSSIL",
                                                  .dos = "win3",
                                                  .tail = "\u25BAWIN \u25BA.ANS \u25BAFossil "},
                                         HelpCase{.name = "DesqView",
                                                  .graphics = "3",
                                                  .driver = "FOSSIL",
                                                  .dos = "desqview",
                                                  .tail = "\u25BADV \u25BA.ANS \u25BAFossil "}),
                         [](const testing::TestParamInfo<HelpCase>& info) {
                           // The name becomes part of the test's name, so each must be unique and
                           // made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
