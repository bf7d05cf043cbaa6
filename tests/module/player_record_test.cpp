// The player's record: 236 bytes at record x 236, read and written whole.
#include <gtest/gtest.h>

#include <string>

#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Checks the player record in memory and its reading from and writing to PLAYER.DAT. Each test
// starts from a file of three records holding 100, 200 and 300 gold, with its bytes kept for later
// comparison. The record number in the drop information picks the record, and playerFile holds it
// between read and write. File errors end the program, so tests that expect one go through run()
// and check the exit code.
class PlayerRecords : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    writePlayers({makePlayer(100, 1, 0), makePlayer(200, 2, 80), makePlayer(300, 3, 160)});
    session.playerFileName = "C:\\LORD\\PLAYER.DAT";
    original = readFileBytes(lord / "PLAYER.DAT");
  }
  std::string original;
};

// -2 is 0xFFFE in 16 bits, so byte 210 holds FE and byte 211 holds FF.
TEST_F(PlayerRecords, FieldsAreLittleEndianAtTheirOffsets) {
  PlayerRecord r;
  r.setGold(500000);  // 0x0007A120
  r.setChildren(-2);
  r.setState155(7);
  r.setState170(8);
  EXPECT_EQ(r.bytes[109], 0x20);
  EXPECT_EQ(r.bytes[110], 0xA1);
  EXPECT_EQ(r.bytes[111], 0x07);
  EXPECT_EQ(r.bytes[112], 0x00);
  EXPECT_EQ(r.bytes[210], 0xFE);
  EXPECT_EQ(r.bytes[211], 0xFF);
  EXPECT_EQ(r.bytes[155], 7);
  EXPECT_EQ(r.bytes[170], 8);
  r.setGold(-1);
  EXPECT_EQ(r.gold(), -1);
  EXPECT_EQ(r.children(), -2);
}

TEST_F(PlayerRecords, ReadsAndWritesOnlyItsOwnRecord) {
  for (std::uint16_t n : {0, 2}) {
    callLink.dropInfo.recordNumber = n;
    readPlayerRecord();
    EXPECT_TRUE(playerFile.recordLoaded);
    EXPECT_EQ(playerFile.playerRecord.gold(), 100 * (n + 1));
    EXPECT_EQ(playerFile.playerRecord.bytes, playerInFile(n).bytes);
  }
  // The loop ended on record 2, so the write must replace just the 236 bytes from offset 472.
  playerFile.playerRecord.setGold(12345);
  writePlayerRecord();
  std::string expected = original;
  expected.replace(2 * 236, 236,
                   reinterpret_cast<const char*>(playerFile.playerRecord.bytes.data()), 236);
  EXPECT_EQ(readFileBytes(lord / "PLAYER.DAT"), expected);
}

TEST_F(PlayerRecords, RecordPastTheEndStopsWithTheIoError) {
  // Three records fill bytes 0 to 707, so record 3 would start exactly at the end of the file.
  callLink.dropInfo.recordNumber = 3;
  const int code = run({}, [] {
    readPlayerRecord();
    ADD_FAILURE() << "read returned";
  });
  EXPECT_EQ(code, 100);
  EXPECT_FALSE(playerFile.recordLoaded);
  EXPECT_EQ(readFileBytes(lord / "PLAYER.DAT"), original);
  const std::string out = pc::test::consoleOutput();
  EXPECT_NE(out.find("100"), std::string::npos);
  EXPECT_NE(out.find("C:\\LORD\\PLAYER.DAT"), std::string::npos);
  EXPECT_EQ(out.find('\n'), out.size() - 1);  // one line
}

TEST_F(PlayerRecords, MissingFileStopsWithFileNotFound) {
  std::filesystem::remove(lord / "PLAYER.DAT");
  EXPECT_EQ(run({}, [] { readPlayerRecord(); }), 2);
  EXPECT_EQ(run({}, [] { writePlayerRecord(); }), 2);
  EXPECT_FALSE(std::filesystem::exists(lord / "PLAYER.DAT"));  // never created
}

// Nothing is read beforehand, so forcedExitSave() has to load record 1 itself. Both state bytes
// start at 1 to make their clearing visible.
TEST_F(PlayerRecords, ForcedExitSaveReadsFirstWhenNeeded) {
  PlayerRecord r = makePlayer(200, 2, 80);
  r.setState155(1);
  r.setState170(1);
  writePlayers({makePlayer(100, 1, 0), r});
  callLink.dropInfo.recordNumber = 1;
  forcedExitSave();
  PlayerRecord expected = r;
  expected.setState155(0);
  expected.setState170(0);
  EXPECT_EQ(playerInFile(1).bytes, expected.bytes);
  EXPECT_EQ(playerInFile(0).bytes, makePlayer(100, 1, 0).bytes);
}

TEST_F(PlayerRecords, ForcedExitSaveKeepsWhatTheSceneChanged) {
  callLink.dropInfo.recordNumber = 1;
  readPlayerRecord();
  // A second read inside forcedExitSave() would bring back 200 gold and lose this change.
  playerFile.playerRecord.setGold(999);
  forcedExitSave();
  EXPECT_EQ(playerInFile(1).gold(), 999);
  EXPECT_EQ(playerInFile(1).state155(), 0);
}

}  // namespace
}  // namespace doortest
