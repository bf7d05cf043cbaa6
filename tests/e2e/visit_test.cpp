// Whole visits to the Quillery as LORD runs them, with the caller on COM1 through each of
// the two drivers: what the caller receives, what the record holds afterwards and what the
// drop file says when LORD takes over again.
#include <set>

#include "e2e/e2e_fixture.hpp"

namespace e2e {
namespace {

// The caller's bytes with the ANSI sequences taken out.
std::string plain(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      continue;
    }
    out += bytes[i];
  }
  return out;
}

struct SceneCase {
  const char* name;
  Record record;
  Plan steps;                      // to the pause
  std::vector<std::string> shown;  // plain texts the caller must see, in this order
  std::int32_t goldAfter;
  std::int16_t childrenAfter;
};

const std::int32_t kRichGold = 3000000;

const SceneCase kScenes[] = {
    {.name = "DeclineAtTheDoor",
     .record = kRich,
     .steps = {{kEnter, "n"}},
     .shown = {"Shall you enter? [N]: N\r\n", "\r\nYou turn, and run back to the realm.\r\n<MORE>"},
     .goldAfter = kRichGold,
     .childrenAfter = 5},
    {.name = "EnterIsNoAtTheDoor",
     .record = kRich,
     .steps = {{kEnter, "\r"}},
     .shown = {"Shall you enter? [N]: N\r\n", "You turn, and run back to the realm."},
     .goldAfter = kRichGold,
     .childrenAfter = 5},
    {.name = "AdoptWithExactlyEnoughGold",
     .record = kExact,
     .steps = {{kEnter, "y"}, {kMenu, "A"}, {kAdopt, "Y"}},
     .shown = {"\"Welcome to the Quillery!\"", "(A)dopt a kid\r\n(G)ive up a kid for adoption\r\n",
               "\"I would like to adopt a child.\", you tell the man.\r\n"
               "\"Sure, but it's gonna cost ya 500000.\", he replies.\r\n\r\n"
               "Fork over the money? [N]: Y\r\n",
               "\f You hand over 500000 gold pieces, and the man gives you\r\n",
               "going to make a warrior out of this child. \r\n<MORE>"},
     .goldAfter = 0,
     .childrenAfter = 1},
    {.name = "AdoptLowerCaseKeys",
     .record = kRich,
     .steps = {{kEnter, "y"}, {kMenu, "a"}, {kAdopt, "y"}},
     .shown = {"Fork over the money? [N]: Y\r\n", "You hand over 500000 gold pieces"},
     .goldAfter = kRichGold - 500000,
     .childrenAfter = 6},
    {.name = "AdoptRefused",
     .record = kRich,
     .steps = {{kEnter, "y"}, {kMenu, "a"}, {kAdopt, "x"}},
     .shown = {"Fork over the money? [N]: N\r\n",
               "\r\nYou decide its a waste of money, and run back to the realm.\r\n<MORE>"},
     .goldAfter = kRichGold,
     .childrenAfter = 5},
    {.name = "TooPoor",
     .record = kPoor,
     .steps = {{kEnter, "y"}, {kMenu, "a"}},
     .shown = {"The man stares at you impatiently. \r\n"
               "\"You are too poor!  Why don't you get more money, and come back later!\r\n"
               "You need at least 500000 gold to adopt!!\r\n<MORE>"},
     .goldAfter = 499999,
     .childrenAfter = 2},
    {.name = "NegativeGoldIsTooPoor",
     .record = kNegative,
     .steps = {{kEnter, "y"}, {kMenu, "a"}},
     .shown = {"You are too poor!"},
     .goldAfter = -5,
     .childrenAfter = -1},
    {.name = "GiveUpAKid",
     .record = kRich,
     .steps = {{kEnter, "y"}, {kMenu, "G"}, {kSell, "y"}},
     .shown = {" You walk up to the man, and tell him you wanna get rid of\r\n",
               "each kid you give up for adoption. He will only buy 1 at a time.\r\n\r\n"
               "Sell him a kid? [N]: Y\r\n",
               " You hand over 1 child, and he hands you 250000 gold pieces.\r\n",
               "You smile as you feel the cold gold pieces in your pocket.\r\n\r\n<MORE>"},
     .goldAfter = kRichGold + 250000,
     .childrenAfter = 4},
    {.name = "GiveUpRefused",
     .record = kRich,
     .steps = {{kEnter, "y"}, {kMenu, "g"}, {kSell, "n"}},
     .shown = {"Sell him a kid? [N]: N\r\n",
               "\r\nYou decide you cannot part with them, you turn and run back\r\nto the realm."
               "\r\n<MORE>"},
     .goldAfter = kRichGold,
     .childrenAfter = 5},
    {.name = "NoKids",
     .record = kExact,
     .steps = {{kEnter, "y"}, {kMenu, "g"}},
     .shown = {"The man looks at you like your a fool. \r\n"
               "\"You don't have any kids! Get outta my face!\r\n<MORE>"},
     .goldAfter = 500000,
     .childrenAfter = 0},
    {.name = "NegativeKidsAreNoKids",
     .record = kNegative,
     .steps = {{kEnter, "y"}, {kMenu, "G"}},
     .shown = {"You don't have any kids!"},
     .goldAfter = -5,
     .childrenAfter = -1},
    {.name = "Forget",
     .record = kRich,
     .steps = {{kEnter, "y"}, {kMenu, "f"}},
     .shown = {" You exit the building and trudge back to town. You have better\r\n"
               "things to do with your money than spend it on a spoiled brat!\r\n\r\n<MORE>"},
     .goldAfter = kRichGold,
     .childrenAfter = 5},
    {.name = "OtherKeyAtTheMenu",
     .record = kRich,
     .steps = {{kEnter, "y"}, {kMenu, "z"}},
     .shown = {"\f Now returning to the Realm...\r\n<MORE>"},
     .goldAfter = kRichGold,
     .childrenAfter = 5},
    {.name = "LastRecordOfTheFile",
     .record = kLast,
     .steps = {{kEnter, "y"}, {kMenu, "g"}, {kSell, "y"}},
     .shown = {"You hand over 1 child"},
     .goldAfter = 251000,
     .childrenAfter = 0},
};

struct Driver {
  const char* dropLine;  // line 12 of the drop file
};
void PrintTo(const Driver& d, std::ostream* os) { *os << d.dropLine; }
void PrintTo(const SceneCase& s, std::ostream* os) { *os << s.name; }

std::string driverName(const testing::TestParamInfo<std::tuple<Driver, SceneCase>>& info) {
  return std::string(std::get<1>(info.param).name) +
         (std::string(std::get<0>(info.param).dropLine) == "FOSSIL" ? "_Fossil" : "_Uart");
}

class Scene : public testing::TestWithParam<std::tuple<Driver, SceneCase>> {};

TEST_P(Scene, PlaysAndChangesOnlyGoldAndChildren) {
  const auto& [drv, scene] = GetParam();
  Call call;
  call.drop.record = std::to_string(scene.record);
  call.drop.driver = drv.dropLine;
  DoorProcess& door = call.start();

  ASSERT_TRUE(walkToMore(door, scene.steps, kMoreAnsi, 15s)) << plain(door.caller());
  door.send(" ");
  EXPECT_EQ(door.wait(), 0);

  const std::string shown = plain(door.caller());
  std::size_t at = 0;
  for (const std::string& text : scene.shown) {
    const std::size_t found = shown.find(text, at);
    EXPECT_NE(found, std::string::npos) << "missing: " << text << "\n--- caller saw:\n" << shown;
    if (found != std::string::npos) at = found + text.size();
  }
  // The pause is the last thing the caller gets: nothing follows it.
  EXPECT_TRUE(shown.ends_with(kMoreRow)) << shown;

  const std::string after = call.playersAfter();
  EXPECT_EQ(goldOf(after, scene.record), scene.goldAfter);
  EXPECT_EQ(childrenOf(after, scene.record), scene.childrenAfter);
  const std::set<std::size_t> mayChange{109, 110, 111, 112, 210, 211};
  for (std::size_t offset : changedBytes(call.playersBefore(), after, scene.record)) {
    EXPECT_TRUE(mayChange.count(offset)) << "record byte " << offset << " changed";
  }
  EXPECT_TRUE(othersUnchanged(call.playersBefore(), after, scene.record));

  const auto lines = dropLines(call.folder.read("INFO.1"));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[11], drv.dropLine);
}

INSTANTIATE_TEST_SUITE_P(Visit, Scene,
                         testing::Combine(testing::Values(Driver{.dropLine = "FOSSIL"},
                                                          Driver{.dropLine = "INTERNAL"}),
                                          testing::ValuesIn(kScenes)),
                         driverName);

// The byte stream itself, through each driver: form feeds, colour sequences, the echoes and
// the menu key that is not echoed.
class CallerBytes : public testing::TestWithParam<Driver> {};

TEST_P(CallerBytes, ColourCodesBecomeAnsiSequences) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.driver = GetParam().dropLine;
  DoorProcess& door = call.start();
  ASSERT_TRUE(walkToMore(door, {{kEnter, "y"}, {kMenu, "f"}}));
  door.send("\r");
  EXPECT_EQ(door.wait(), 0);
  const std::string& bytes = door.caller();

  // Start-up colours, then the banner on red from a cleared screen.
  EXPECT_EQ(bytes.rfind("\x1b[0;37m\x1b[40m\f\x1b[0;30;41m\r\n\x1b[1;22f\xDA\xC4", 0), 0u)
      << plain(bytes);
  EXPECT_NE(bytes.find("\xC4\xC4\xBF\r\n\x1b[2;22f\xB3         Compiled using          \xB3"),
            std::string::npos);
  // The approach scene after the banner's closing colours.
  EXPECT_NE(bytes.find("\x1b[1;37;40m\f\x1b[1;37mQuillery v1.15 By Orrinfeld\r\n"
                       "\x1b[1;32m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n"
                       "\r\n\x1b[0;32m You stroll down the street,"),
            std::string::npos);
  // Green is not sent again while it holds; white is.
  EXPECT_NE(bytes.find("ahead.\r\nCuriously,"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n\x1b[1;37m    \"Quillery\" \r\n"), std::string::npos);
  // The yes/no prompt and its echo.
  EXPECT_NE(bytes.find("Shall you enter? [\x1b[0;35mN\x1b[0;32m]:\x1b[1;37m Y\r\n\f"),
            std::string::npos);
  EXPECT_NE(bytes.find("\x1b[1;32m(\x1b[0;35mA\x1b[1;32m)\x1b[0;32mdopt a kid\r\n"),
            std::string::npos);
  // The menu answer is not echoed: the forget scene's clear follows the prompt at once.
  EXPECT_NE(bytes.find("Can i help You? [\x1b[0;35mF\x1b[0;32m]:\x1b[1;37m \f\x1b[0;32m You exit"),
            std::string::npos);
  const std::string pause = "\r\n\x1b[1;32m<\x1b[0;32mMORE\x1b[1;32m>";
  ASSERT_GE(bytes.size(), pause.size());
  EXPECT_EQ(bytes.substr(bytes.size() - pause.size()), pause);
}

TEST_P(CallerBytes, PlainTextCallerGetsNoColourSequences) {
  Call call;
  call.drop.graphics = "1";
  call.drop.driver = GetParam().dropLine;
  DoorProcess& door = call.start();
  ASSERT_TRUE(walkToMore(door, {{kEnterRow + std::string(" "), "n"}}, kMoreRow));
  door.send("q");
  EXPECT_EQ(door.wait(), 0);
  const std::string& bytes = door.caller();
  // No SGR at all; form feeds and the banner's cursor moves still go out.
  for (std::size_t i = bytes.find("\x1b["); i != std::string::npos;
       i = bytes.find("\x1b[", i + 1)) {
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    EXPECT_NE(bytes[end], 'm') << "colour sequence " << bytes.substr(i + 1, end - i);
  }
  EXPECT_NE(bytes.find("\x1b[1;22f"), std::string::npos);
  EXPECT_NE(bytes.find("\fQuillery v1.15 By Orrinfeld\r\n-=-=-"), std::string::npos);
  EXPECT_NE(
      bytes.find("Shall you enter? [N]: N\r\n\r\nYou turn, and run back to the realm.\r\n<MORE>"),
      std::string::npos);
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(1), "1");
}

// Graphics mode 2: the caller gets ANSI, while the console takes every byte plainly, so the
// sysop sees the sequences as characters (Esc as its glyph) and the form feed as its glyph.
TEST_P(CallerBytes, AnsiCallerWithPlainConsole) {
  Call call;
  call.drop.graphics = "2";
  call.drop.driver = GetParam().dropLine;
  DoorProcess& door = call.start();
  ASSERT_TRUE(walkToMore(door, declineAtTheDoor()));
  door.send(" ");
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.caller().find("\r\n\x1b[0;32m You stroll down the street"), std::string::npos);
  const std::string esc = "\u2190";  // Esc's glyph
  EXPECT_NE(door.console().find(esc + "[0;32m You stroll down the street"), std::string::npos)
      << door.console();
  EXPECT_NE(door.console().find("Shall you enter? [" + esc + "[0;35mN" + esc + "[0;32m]:" + esc +
                                "[1;37m N\r\n"),
            std::string::npos);
  EXPECT_NE(door.console().find("\u2640"), std::string::npos) << "the form feed's glyph";
  EXPECT_EQ(dropLines(call.folder.read("INFO.1")).at(1), "2");
}

INSTANTIATE_TEST_SUITE_P(Visit, CallerBytes,
                         testing::Values(Driver{.dropLine = "FOSSIL"},
                                         Driver{.dropLine = "INTERNAL"}),
                         [](const testing::TestParamInfo<Driver>& info) {
                           return std::string(info.param.dropLine) == "FOSSIL" ? "Fossil" : "Uart";
                         });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Plays an adoption and returns what the caller received.
std::string adoptionBytes(const std::string& driver, std::map<std::string, std::string> env) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.driver = driver;
  DoorProcess& door = call.start(env);
  if (const Walked walked = walkToMore(door, adoptAChild(), kMoreAnsi); !walked) {
    return "no " + walked.missed + ": " + door.caller();
  }
  door.send(" ");
  if (door.wait() != 0) return "exit code";
  if (goldOf(call.playersAfter(), kRich) != 2500000) return "gold";
  return door.caller();
}

// The caller's byte stream does not depend on the driver or on the chip it drives: every
// UART the BBS may have delivers exactly what the FOSSIL does.
class Chips : public testing::TestWithParam<const char*> {};

TEST_P(Chips, UartDriverSendsWhatTheFossilSends) {
  const std::string viaFossil = adoptionBytes("FOSSIL", {});
  const std::string viaUart = adoptionBytes("INTERNAL", {{"DOORPC_UART", GetParam()}});
  ASSERT_GT(viaFossil.size(), 1000u) << viaFossil;
  EXPECT_EQ(viaUart, viaFossil);
}

INSTANTIATE_TEST_SUITE_P(Visit, Chips, testing::Values("16550a", "16550", "16450", "8250b"));

// The banner names the multitasker found; the caller sees it too.
struct Host {
  const char* dos;
  const char* bannerLine;  // "" for none
};
void PrintTo(const Host& h, std::ostream* os) { *os << h.dos; }

class Multitasker : public testing::TestWithParam<Host> {};

TEST_P(Multitasker, BannerLine) {
  Call call;
  DoorProcess& door = call.start({{"DOORPC_DOS", GetParam().dos}});
  ASSERT_TRUE(walkToMore(door, declineAtTheDoor()));
  door.send(" ");
  EXPECT_EQ(door.wait(), 0);
  const std::string& bytes = door.caller();
  const std::string lines[] = {"\xB3  Running in an OS/2 Dos Window  \xB3",
                               "\xB3   Using Time Slicing Routines   \xB3",
                               "\xB3      Running under Windows      \xB3"};
  for (const std::string& l : lines) {
    if (l == GetParam().bannerLine) {
      // Row 6 of the box, then the bottom border on row 7.
      EXPECT_NE(bytes.find("\x1b[6;22f" + l + "\r\n\x1b[0;30;41m\x1b[7;22f\xC0"), std::string::npos)
          << bytes;
    } else {
      EXPECT_EQ(bytes.find(l), std::string::npos) << l;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Visit, Multitasker,
    testing::Values(Host{.dos = "dos5", .bannerLine = ""}, Host{.dos = "dos3", .bannerLine = ""},
                    Host{.dos = "nt", .bannerLine = ""},
                    Host{.dos = "win3", .bannerLine = "\xB3      Running under Windows      \xB3"},
                    Host{.dos = "os2", .bannerLine = "\xB3  Running in an OS/2 Dos Window  \xB3"},
                    Host{.dos = "desqview",
                         .bannerLine = "\xB3   Using Time Slicing Routines   \xB3"}),
    [](const testing::TestParamInfo<Host>& info) { return std::string(info.param.dos); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A caller who types ahead: every key is kept until a prompt takes it, so one burst sent
// while the banner shows plays the whole visit. (Bytes that reach a UART before the port
// is opened are not kept: opening it reads and drops what the chip holds.)
struct TypeAheadCase {
  const char* dropLine;
  const char* chip;
};
void PrintTo(const TypeAheadCase& c, std::ostream* os) { *os << c.dropLine << " " << c.chip; }

class TypeAhead : public testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAhead, OneBurstPlaysTheWholeVisit) {
  Call call;
  call.drop.record = std::to_string(kRich);
  call.drop.driver = GetParam().dropLine;
  DoorProcess& door = call.start({{"DOORPC_UART", GetParam().chip}});
  ASSERT_TRUE(door.waitCaller("\xDA"));  // the banner: the port is open
  door.send("yGy ");
  EXPECT_EQ(door.wait(), 0);
  EXPECT_NE(door.console().find("Sell him a kid? [N]: Y"), std::string::npos) << door.console();
  EXPECT_NE(door.caller().find("Sell him a kid? [\x1b[0;35mN\x1b[0;32m]:\x1b[1;37m Y\r\n"),
            std::string::npos);
  EXPECT_EQ(childrenOf(call.playersAfter(), kRich), 4);
  EXPECT_EQ(goldOf(call.playersAfter(), kRich), 3250000);
}

INSTANTIATE_TEST_SUITE_P(Visit, TypeAhead,
                         testing::Values(TypeAheadCase{.dropLine = "FOSSIL", .chip = "16550a"},
                                         TypeAheadCase{.dropLine = "INTERNAL", .chip = "16550a"},
                                         TypeAheadCase{.dropLine = "INTERNAL", .chip = "16450"},
                                         TypeAheadCase{.dropLine = "INTERNAL", .chip = "8250b"}),
                         [](const testing::TestParamInfo<TypeAheadCase>& info) {
                           return std::string(info.param.dropLine) == "FOSSIL"
                                      ? std::string("Fossil")
                                      : std::string("Uart") + info.param.chip;
                         });

}  // namespace
}  // namespace e2e
