// The drop file: fourteen lines read from the host's folder and written back into the
// current one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/hw/clock.hpp"
#include "pc/testing/machine.hpp"
#include "support/door_fixture.hpp"

namespace doortest {
namespace {

// Checks how fourteen lines of text become a DropInfo and go back to text, both in memory and
// through real files. parse and format call the line converters directly, while the file tests go
// through readDropFile and writeDropFile, which share callLink.dropInfo and the names in session.
// Reading uses the full path in session.dropFileName, but writing builds its name from
// session.nodeText in the current folder, so both must be set first. The minutes travel apart from
// the record: reading hands them back as a result, and writing takes them from minutesLeft.
class DropFile : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    session.nodeText = "1";
    session.dropFileName = "C:\\LORD\\INFO.1";
  }
  std::uint16_t minutes = 0;
  // Missing lines are filled up with empty texts, so a case lists lines only as far as the one it
  // tests. The fifth line's number lands in the member minutes.
  DropInfo parse(std::vector<std::string> lines) {
    lines.resize(14);
    std::string arr[14];
    for (int i = 0; i < 14; ++i) arr[i] = lines[i];
    DropInfo info;
    parseDropLines(arr, info, minutes);
    return info;
  }
  static std::vector<std::string> format(const DropInfo& info) {
    std::string arr[14];
    formatDropLines(info, arr);
    return {std::begin(arr), std::end(arr)};
  }
};

TEST_F(DropFile, ReadsEveryLine) {
  writeDrop({"0300", "2", "RIP YES", "FAIRY YES", "45", "six", "Sir", "Quill", "2", "19200", "-7",
             "FOSSIL", "host thirteen", "CLEAN MODE ON"});
  EXPECT_EQ(readDropFile(), 45);
  const DropInfo& d = callLink.dropInfo;
  EXPECT_EQ(d.recordNumber, 300);
  EXPECT_EQ(d.graphicsMode, 2);
  EXPECT_TRUE(d.ripFlag);
  EXPECT_TRUE(d.fairyFlag);
  // The 45 of line five is only returned.
  EXPECT_EQ(d.minutesLeft, 0);  // filled only at shutdown
  EXPECT_EQ(d.line6Text, "six");
  EXPECT_EQ(d.nameFirst, "Sir");
  EXPECT_EQ(d.nameLast, "Quill");
  EXPECT_EQ(d.commPort, 2);
  EXPECT_EQ(d.connectSpeed, 19200);
  EXPECT_EQ(d.line11Number, -7);
  EXPECT_TRUE(d.useFossil);
  EXPECT_EQ(d.hostLine13, "host thirteen");
  EXPECT_TRUE(d.cleanMode);
}

TEST_F(DropFile, FlagsAreWholeCaseSensitiveTexts) {
  // Each flag text misses by little: lower case, a trailing blank, mixed case.
  const DropInfo info = parse({"1", "1", "rip yes", "FAIRY YES ", "5", "", "", "", "0", "0", "0",
                               "UART", "", "Clean Mode On"});
  EXPECT_FALSE(info.ripFlag);
  EXPECT_FALSE(info.fairyFlag);
  EXPECT_FALSE(info.useFossil);
  EXPECT_FALSE(info.cleanMode);
  const auto back = format(info);
  EXPECT_EQ(back[2], "RIP NO");
  EXPECT_EQ(back[3], "FAIRY NO");
  EXPECT_EQ(back[11], "INTERNAL");
  EXPECT_EQ(back[13], "CLEAN MODE OFF");
  // The twelfth text alone is set, which is index 11 after the round trip.
  EXPECT_EQ(format(parse({"", "", "", "", "", "", "", "", "", "", "", "FOSSIL"}))[11], "FOSSIL");
}

TEST_F(DropFile, Numbers) {
  struct Case {
    const char* text;
    std::uint16_t record;
  };
  // Must outlive cases, which keeps only a pointer to its characters.
  const std::string manyNines(400, '9');
  const Case cases[] = {
      {.text = "0300", .record = 300},
      {.text = "  12", .record = 12},
      {.text = "+4", .record = 4},
      {.text = "12 ", .record = 0},
      {.text = "abc", .record = 0},
      {.text = "", .record = 0},
      {.text = "1x", .record = 0},
      {.text = "65535", .record = 65535},
      {.text = "65536", .record = 65535},  // out of range: the largest value, never a wrapped one
      {.text = "-1", .record = 65535},
      // Beyond 32 bits, however long: still the largest value, never the first player.
      {.text = "2147483648", .record = 65535},
      {.text = "4294967296", .record = 65535},
      {.text = "99999999999", .record = 65535},
      {.text = "-99999999999", .record = 65535},
      {.text = manyNines.c_str(), .record = 65535},
      {.text = " -99999999999", .record = 65535},
      {.text = "+", .record = 0},
      {.text = "  ", .record = 0},
      {.text = "9999999999x", .record = 0},
  };
  // Leading blanks and a sign are accepted, but a trailing blank or a letter makes the whole text
  // 0. A number out of range on either side gives 65535, so -1 does too.
  for (const Case& c : cases) EXPECT_EQ(parse({c.text}).recordNumber, c.record) << c.text;
  // Cut to a byte, 256 would become 0.
  EXPECT_EQ(parse({"", "", "", "", "", "", "", "", "256"}).commPort, 255);  // never local
  EXPECT_EQ(parse({"", "", "", "", "", "", "", "", "99999999999"}).commPort, 255);
  EXPECT_EQ(parse({"", "", "", "", "", "", "", "", "", "4294967296"}).connectSpeed, 2147483647);
  // One below the smallest 32-bit number also gives the largest, not the smallest.
  EXPECT_EQ(parse({"", "", "", "", "", "", "", "", "", "", "-2147483649"}).line11Number,
            2147483647);
  EXPECT_EQ(parse({"", "", "", "", "", "", "", "", "", "19999999999"}).connectSpeed, 2147483647);
  // A negative number within range keeps its sign.
  EXPECT_EQ(parse({"", "", "", "", "", "", "", "", "", "-19200"}).connectSpeed, -19200);
  parse({"", "", "", "", "0300"});
  EXPECT_EQ(minutes, 300);
}

TEST_F(DropFile, ShortFileLeavesTheRestEmpty) {
  // The third line counts although the file ends without CR LF, and the eleven lines after it read
  // as empty or 0.
  writeFileBytes(lord / "INFO.1", "7\r\n2\r\nRIP YES");  // no line end on the last line
  EXPECT_EQ(readDropFile(), 0);
  EXPECT_EQ(callLink.dropInfo.recordNumber, 7);
  EXPECT_TRUE(callLink.dropInfo.ripFlag);
  EXPECT_EQ(callLink.dropInfo.commPort, 0);
  EXPECT_EQ(callLink.dropInfo.nameFirst, "");
}

TEST_F(DropFile, RoundTripKeepsTextsAndRewritesNumbersPlainly) {
  const std::string longName(300, 'n');
  writeDrop({"0042", "2", "RIP NO", "FAIRY YES", "30", "line six", "Sir", longName, "01", "0019200",
             "0", "FOSSIL", " host  line ", "CLEAN MODE OFF"});
  readDropFile();
  callLink.dropInfo.minutesLeft = 25;
  writeDropFile();
  // Leading zeros go (0042 becomes 42), the 300-character name is cut to 255, and blanks inside
  // and around a text stay. Line five is the 25 set above, not the 30 read.
  EXPECT_EQ(readFileBytes(lord / "INFO.1"),
            dropFileText({"42", "2", "RIP NO", "FAIRY YES", "25", "line six", "Sir",
                          std::string(255, 'n'), "1", "19200", "0", "FOSSIL", " host  line ",
                          "CLEAN MODE OFF"}));
}

TEST_F(DropFile, WrittenIntoTheCurrentFolderUnderTheNodeAsTyped) {
  writeDrop(localDropLines(), "INFO.01");
  // Compared after the write to show that the host's own copy was not touched.
  const std::string hostBefore = readFileBytes(lord / "INFO.01");
  std::filesystem::create_directories(root / "elsewhere");
  std::filesystem::current_path(root / "elsewhere");
  session.nodeText = "01";
  session.dropFileName = "C:\\LORD\\INFO.01";
  readDropFile();
  callLink.dropInfo.minutesLeft = 3;
  writeDropFile();
  EXPECT_EQ(readFileBytes(lord / "INFO.01"), hostBefore);
  EXPECT_NE(readFileBytes(root / "elsewhere" / "INFO.01").find("\r\n3\r\n"), std::string::npos);
  // The name keeps the node as typed, 01, and is not rebuilt from the number 1.
  EXPECT_FALSE(std::filesystem::exists(root / "elsewhere" / "INFO.1"));
}

TEST_F(DropFile, MissingFileEndsTheProgramWithItsMessage) {
  const std::uint32_t before = pc::hw::tickCount();
  const int code = run({}, [] {
    readDropFile();
    // Reached only if readDropFile comes back instead of ending the program.
    ADD_FAILURE() << "read returned";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pc::test::consoleOutput(), "The INFO.* file was ** NOT ** found!!!\r\n");
  // At about 18.2 ticks a second, 1.5 seconds are 27.3 ticks.
  EXPECT_GE(pc::hw::tickCount() - before, 27u);  // 1.5 seconds
}

// The shutdown goes on after a failed write, so the writer only reports it.
TEST_F(DropFile, FailedWriteGivesTheSameMessage) {
  std::filesystem::create_directories(lord / "INFO.1");  // a folder where the file would go
  // Starts as true so that the check below proves the writer returned, and returned false.
  bool written = true;
  const int code = run({}, [&written] { written = writeDropFile(); });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(written);
  EXPECT_EQ(pc::test::consoleOutput(), "The INFO.* file was ** NOT ** found!!!\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(lord / "INFO.1"));
}

}  // namespace
}  // namespace doortest
