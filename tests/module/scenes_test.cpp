// Visits to the Quillery, the whole program run in-process as LORD starts it for a local
// call, and the yes/no rule of its prompts.
#include "module/scenes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "module/program.hpp"
#include "pc/console/keyboard.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"
#include "support/visit.hpp"

namespace doortest {
namespace {

// Plays whole visits through quilryMain and tries askYesNo() by itself. For a visit, the fixture
// boots the machine and writes the drop file, the test writes the player file and supplies the
// keys, and the run's exit code, files and console text are then checked. A table of cases covers
// the choices a player can make, and two further tests cover a record that cannot be read and one
// that cannot be written. The yes/no tests skip the program and work on a started call, with keys
// from the fake port or the local keyboard.
struct VisitCase {
  const char* name;
  std::int32_t gold;
  std::int16_t children;
  const char* keys;
  std::int32_t goldAfter;
  std::int16_t childrenAfter;
  const char* shown;  // a line the player sees on the way
};

// The parameter interface gives the table test its row. The TEST_F tests below share this fixture
// for its start-up but have no row, so they must not call GetParam().
class Visit : public DoorTest, public ::testing::WithParamInterface<VisitCase> {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    boot(false);  // the program does its own start-up
    writeDrop(localDropLines());
  }
};

// The player is record 1, between two others that must come back byte for byte. Both state bytes
// are set to 1 and the expected record is a copy with just gold and children replaced, so an
// ordinary visit must leave them at 1, where forcedExitSave() would clear them.
TEST_P(Visit, ChangesOnlyGoldAndChildren) {
  const VisitCase& v = GetParam();
  PlayerRecord player = makePlayer(v.gold, v.children, 33);
  player.setState155(1);
  player.setState170(1);
  const PlayerRecord other0 = makePlayer(1, 1, 0), other2 = makePlayer(3, 3, 99);
  writePlayers({other0, player, other2});
  // The keys are queued before the program starts, because run() returns only when the visit is
  // over.
  pc::test::typeKeys(v.keys);
  EXPECT_EQ(run({"1", "C:\\LORD"}, quilryMain), 0);
  PlayerRecord expected = player;
  expected.setGold(v.goldAfter);
  expected.setChildren(v.childrenAfter);
  EXPECT_EQ(playerInFile(1).bytes, expected.bytes);
  EXPECT_EQ(playerInFile(0).bytes, other0.bytes);
  EXPECT_EQ(playerInFile(2).bytes, other2.bytes);
  // Three records make 708 bytes; a save at a wrong offset could lengthen the file without
  // touching the records compared above.
  EXPECT_EQ(readFileBytes(lord / "PLAYER.DAT").size(), 3 * PlayerRecord::size);
  const std::string out = pc::test::consoleOutput();
  EXPECT_NE(out.find(v.shown), std::string::npos) << out;
  EXPECT_NE(out.find(support::visit::kMoreRow), std::string::npos);
  EXPECT_NE(out.find("De-initializing Async Handler!"), std::string::npos);
  // A visit must use up its keys exactly. A prompt that is dropped, or a confirmation skipped by
  // mistake, leaves a key behind and fails here.
  EXPECT_FALSE(pc::console::keyPressed()) << "keys left over";
}

// The first key answers the opening question, the second picks from the menu (A adopts, G sells, F
// forgets), a third confirms where asked, and the final space passes the "more" row. Adopting
// costs 500000 and adds a child; selling brings 250000 and takes one, so 100 gold becomes 250100.
// TooPoor has no confirming key, since 499999 gold ends the matter before the question. In
// SaleCannotWrapGold, 2147483000 + 250000 would pass 2147483647, so gold stops there; at 32767
// children an adoption is still paid for but the count stays.
INSTANTIATE_TEST_SUITE_P(Scenes, Visit,
                         ::testing::Values(VisitCase{.name = "AdoptWithExactlyEnough",
                                                     .gold = 500000,
                                                     .children = 2,
                                                     .keys = "YAY ",
                                                     .goldAfter = 0,
                                                     .childrenAfter = 3,
                                                     .shown = "make a warrior out of this child"},
                                           VisitCase{.name = "AdoptLowerCase",
                                                     .gold = 600000,
                                                     .children = 0,
                                                     .keys = "yay ",
                                                     .goldAfter = 100000,
                                                     .childrenAfter = 1,
                                                     .shown = "the child smiles at you"},
                                           VisitCase{.name = "TooPoor",
                                                     .gold = 499999,
                                                     .children = 2,
                                                     .keys = "YA ",
                                                     .goldAfter = 499999,
                                                     .childrenAfter = 2,
                                                     .shown = "You are too poor!"},
                                           VisitCase{.name = "NegativeGoldIsTooPoor",
                                                     .gold = -5,
                                                     .children = 2,
                                                     .keys = "YA ",
                                                     .goldAfter = -5,
                                                     .childrenAfter = 2,
                                                     .shown = "You need at least 500000 gold"},
                                           VisitCase{.name = "AdoptRefused",
                                                     .gold = 900000,
                                                     .children = 2,
                                                     .keys = "YA\r ",
                                                     .goldAfter = 900000,
                                                     .childrenAfter = 2,
                                                     .shown = "its a waste of money"},
                                           VisitCase{.name = "SellOne",
                                                     .gold = 100,
                                                     .children = 5,
                                                     .keys = "YGY ",
                                                     .goldAfter = 250100,
                                                     .childrenAfter = 4,
                                                     .shown = "cold gold pieces in your pocket"},
                                           VisitCase{.name = "SellRefused",
                                                     .gold = 100,
                                                     .children = 5,
                                                     .keys = "YgN ",
                                                     .goldAfter = 100,
                                                     .childrenAfter = 5,
                                                     .shown = "you cannot part with them"},
                                           VisitCase{.name = "NoKids",
                                                     .gold = 100,
                                                     .children = 0,
                                                     .keys = "YG ",
                                                     .goldAfter = 100,
                                                     .childrenAfter = 0,
                                                     .shown = "You don't have any kids!"},
                                           VisitCase{.name = "NegativeKids",
                                                     .gold = 100,
                                                     .children = -3,
                                                     .keys = "YG ",
                                                     .goldAfter = 100,
                                                     .childrenAfter = -3,
                                                     .shown = "Get outta my face!"},
                                           VisitCase{.name = "Forget",
                                                     .gold = 100,
                                                     .children = 1,
                                                     .keys = "Yf ",
                                                     .goldAfter = 100,
                                                     .childrenAfter = 1,
                                                     .shown = "spoiled brat!"},
                                           VisitCase{.name = "OtherMenuKey",
                                                     .gold = 100,
                                                     .children = 1,
                                                     .keys = "Y\r ",
                                                     .goldAfter = 100,
                                                     .childrenAfter = 1,
                                                     .shown = " Now returning to the Realm..."},
                                           VisitCase{
                                               .name = "StayOutside",
                                               .gold = 100,
                                               .children = 1,
                                               .keys = "x ",
                                               .goldAfter = 100,
                                               .childrenAfter = 1,
                                               .shown = "You turn, and run back to the realm."},
                                           // Sums that would pass the largest value stop there.
                                           VisitCase{.name = "SaleCannotWrapGold",
                                                     .gold = 2147483000,
                                                     .children = 1,
                                                     .keys = "YGY ",
                                                     .goldAfter = 2147483647,
                                                     .childrenAfter = 0,
                                                     .shown = "relieved"},
                                           VisitCase{.name = "AdoptionCannotWrapChildren",
                                                     .gold = 700000,
                                                     .children = 32767,
                                                     .keys = "YAY ",
                                                     .goldAfter = 200000,
                                                     .childrenAfter = 32767,
                                                     .shown = "grin"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With one record in the file, record 1 starts right at its end and the read fails with 100. The
// visit must end there without touching the player file, yet still go through the shutdown, which
// the closing message and the rewritten INFO.1 show.
TEST_F(Visit, RecordPastTheEndStopsBeforeTheFirstScreen) {
  writePlayers({makePlayer(1, 1, 0)});  // the drop file names record 1
  const std::string before = readFileBytes(lord / "PLAYER.DAT");
  EXPECT_EQ(run({"1", "C:\\LORD"}, quilryMain), 100);
  EXPECT_EQ(readFileBytes(lord / "PLAYER.DAT"), before);
  const std::string out = pc::test::consoleOutput();
  EXPECT_EQ(out.find("You stroll down the street"), std::string::npos);
  EXPECT_NE(out.find("De-initializing Async Handler!"), std::string::npos);
  EXPECT_NE(readFileBytes(lord / "INFO.1").find("\r\n3\r\n"), std::string::npos);  // rewritten
}

// The message shows once, the record is not tried again, and the rest of the shutdown runs.
TEST_F(Visit, RecordThatCannotBeWrittenStillCompletesTheShutdown) {
  // Record 1 exists at the start, so loading succeeds and the failure can come only at the save.
  writePlayers({makePlayer(1, 1, 0), makePlayer(2, 2, 0)});
  std::vector<std::string> drop = localDropLines();
  drop[1] = "2";  // written back as 3, so the rewrite shows
  writeDrop(drop);
  settings.dos = pc::config::DosKind::Dos3;  // idle goes through int 28h
  // SetUp() booted before the DOS kind was changed, so the machine is booted again with the new
  // setting.
  boot(false);
  // The player file vanishes while the module waits at its first prompt; then the keys come.
  ScriptedIdle::install(0x28, {[] {
                          // The path is relative, so this relies on the program having made the
                          // LORD folder its current directory by the time it waits for a key.
                          std::filesystem::remove("PLAYER.DAT");
                          // The keys come only after the file is gone: N declines the visit and
                          // the space passes the "more" row, so the save always meets a missing
                          // file.
                          pc::test::typeKeys("N ");
                        }});
  const int code = run({"1", "C:\\LORD"}, quilryMain);
  EXPECT_EQ(code, 2);
  // The first six characters are the first two lines with their line ends: 1 unchanged, then 3 in
  // place of the 2 written above.
  EXPECT_EQ(readFileBytes(lord / "INFO.1").substr(0, 6), "1\r\n3\r\n");
  EXPECT_FALSE(std::filesystem::exists(lord / "PLAYER.DAT"));
  const std::string out = pc::test::consoleOutput();
  const std::size_t first = out.find("PLAYER.DAT");
  ASSERT_NE(first, std::string::npos);
  // The file name appears in the error message, so a second one after the first would mean that
  // the save was tried and reported again. The closing message is searched for from that point,
  // which proves that the shutdown went on after the error.
  EXPECT_EQ(out.find("PLAYER.DAT", first + 1), std::string::npos) << out;
  EXPECT_NE(out.find("De-initializing Async Handler!", first), std::string::npos) << out;
}

// A started call is enough for askYesNo(), so its output can be compared byte for byte without the
// screens of a visit around it.
class YesNo : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    startCall();
  }
};

TEST_F(YesNo, OnlyYIsYesAndTheAnswerIsEchoed) {
  const std::pair<char, bool> cases[] = {{'y', true},   {'Y', true},  {'n', false}, {'N', false},
                                         {'\r', false}, {'x', false}, {' ', false}};
  for (const auto& [key, yes] : cases) {
    FakePort::queue(std::string(1, key));
    // 99 matches none of the prompt's colours. Setting it each round keeps the colour left by the
    // previous prompt from changing which escape sequences are sent, so one expected string serves
    // for all the keys.
    output.lastFore = 99;
    // The key is printed as a number on failure, since a carriage return would not be readable.
    EXPECT_EQ(askYesNo("`2Go? [`5N`2]:`% "), yes) << int(key);
    // The echo shows the answer and not the key: 'y' comes back as Y, while 'x', a space and Enter
    // all come back as N. The line end follows in each case.
    EXPECT_EQ(FakePort::take(), std::string("\x1B[0;32mGo? [\x1B[0;35mN\x1B[0;32m]:\x1B[1;37m ") +
                                    (yes ? "Y" : "N") + "\r\n");
  }
}

TEST_F(YesNo, ChatEndingAtAPromptCountsAsNo) {
  // ESC O Q is what a terminal sends for F2, which opens the chat here, and the single ESC after
  // it closes the chat. No answer key follows, so askYesNo() has to return no by itself instead of
  // going back to wait for one.
  pc::test::typeKeys("\x1BOQ");
  pc::test::typeKeys("\x1B");
  EXPECT_FALSE(askYesNo("?"));
}

}  // namespace
}  // namespace doortest
