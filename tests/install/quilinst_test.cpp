// QUILINST run as the sysop runs it: keys typed on standard input, the console streamed to
// standard output, drive C: a scratch folder holding LORD's 3RDPARTY.DAT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "install/texts.hpp"
#include "pc/dos/dos.hpp"
#include "support/lord_folder.hpp"
#include "support/process.hpp"

namespace insttest {
using namespace support;
namespace {

// Looked up once, before the tests run, and used for each program start in these tests, directly
// or through the shell.
const std::string Program = quilinstProgram();

// Runs the program with `keys` as the whole of its standard input. The limit turns a program that
// hangs into a result with timedOut set, which is why callers check that flag before they look at
// the output.
RunResult runQuilinst(const LordFolder& folder, const std::string& keys,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return spawnProgram(Program, {},
                      {{"DOORPC_CONSOLE", "stream"}, {"DOORPC_DRIVE_C", folder.drive().string()}},
                      keys, limit);
}

// As though the disk were full: no file may grow (and the signal for it is ignored, so a
// write fails instead).
RunResult runQuilinstOnFullDisk(const LordFolder& folder, const std::string& keys) {
  // An ignored signal stays ignored across exec, and so does the file size limit, so both reach
  // the program, which the shell receives as $0. The limit applies to regular files, not to pipes,
  // so the console output still arrives. With exec the program replaces the shell, and the exit
  // code is its own.
  return spawnProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"", Program},
                      {{"DOORPC_CONSOLE", "stream"}, {"DOORPC_DRIVE_C", folder.drive().string()}},
                      keys);
}

// The whole output of a successful install, echoed answers included. The module prompt follows the
// LORD directory without an empty line, and an empty line comes before the message. No <MORE>
// follows, unlike after an uninstall.
std::string installTranscript(const std::string& choice, const std::string& lordDir,
                              const std::string& moduleDir) {
  return Menu + choice + "\r\n\r\n" + LordPrompt + lordDir + "\r\n" + ModulePrompt + moduleDir +
         "\r\n\r\nQuillery Successfully Installed!\r\n";
}

// The whole output of a successful uninstall from C:\LORD, up to and including the pause. The key
// that answers the pause leaves no trace in it, so the same text fits a run that is still waiting
// there.
std::string uninstallTranscript(const std::string& choice) {
  return Menu + choice + "\r\n\r\n" + LordPrompt + "C:\\LORD\r\n\r\nUninstalled!\r\n<MORE>\r\n";
}

// For code 3 and C:\LORD\3rdparty.dat this gives "I/O error 3 (Path not found):
// C:\LORD\3rdparty.dat" and a line end. The words in brackets come from dosErrorText, so what is
// fixed here is the layout, the number and the file name.
std::string ioErrorLine(std::uint16_t code, const std::string& fileName) {
  return "I/O error " + std::to_string(code) + " (" + pc::dos::dosErrorText(code) +
         "): " + fileName + "\r\n";
}

// ---- install ----

struct InstallCase {
  // `before` and `after` are the complete bytes of the list, so a case also shows what must stay
  // untouched around the new entry. `moduleDir` is typed as it stands and expected in the echo.
  const char* name;
  std::string before;
  std::string moduleDir;
  std::string after;
};
// GoogleTest finds this by its name and argument types and prints the case's name in a failure,
// instead of the raw bytes of the struct.
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class QuilinstInstall : public ::testing::TestWithParam<InstallCase> {};

// Types a full install and compares everything exactly: the output, an empty standard error and
// the bytes of the list. The LORD directory is the same in each case; only the list and the module
// directory vary.
TEST_P(QuilinstInstall, AppendsTheEntryWithCrLf) {
  const InstallCase& c = GetParam();
  LordFolder folder;
  folder.writeList(c.before);
  const RunResult r = runQuilinst(folder, "I\nC:\\LORD\n" + c.moduleDir + "\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, installTranscript("I", "C:\\LORD", c.moduleDir));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(folder.readList(), c.after);
}

// 253 characters. With \QUILRY.EXE (11) and the separator and LORD directory after it (10) the
// command line comes to 274, past the 255 that a length byte could hold.
const std::string LongModuleDir = "C:\\" + std::string(250, 'Q');

// What goes before the entry depends on how the last line ends: nothing after a line feed or in an
// empty list, a line feed after a lone CR, and CR LF after plain text. Keep "\x1A" in a literal of
// its own when text follows: a hex escape takes in each hex digit after it, so a following "B"
// would become part of the number. Runs of zero bytes are built with std::string(n, '\0') because
// a plain literal converted to a string ends at its first zero.
INSTANTIATE_TEST_SUITE_P(
    Lists, QuilinstInstall,
    ::testing::Values(
        InstallCase{.name = "AfterOtherEntries",
                    .before = OtherA + OtherB,
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = OtherA + OtherB + Ours},
        InstallCase{
            .name = "EmptyList", .before = "", .moduleDir = "C:\\LORD\\QUIL", .after = Ours},
        // The entry starts on a line of its own, not inside the other module's menu text.
        InstallCase{.name = "LastLineWithoutLineEnd",
                    .before = "C:\\BAR\\BARD.EXE * C:\\LORD\r\n`0B`2ard",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = "C:\\BAR\\BARD.EXE * C:\\LORD\r\n`0B`2ard\r\n" + Ours},
        InstallCase{.name = "LastLineEndedByLfOnly",
                    .before = "a\n",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = "a\n" + Ours},
        // A CR LF cut after its CR is completed, not followed by a second CR.
        InstallCase{.name = "LastLineEndedByCrOnly",
                    .before = OtherA + "`0B`2ard\r",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = OtherA + "`0B`2ard\r\n" + Ours},
        // A DOS editor's Ctrl-Z end mark, wherever it stands: the entry goes before it,
        // where LORD reads it, and the mark and every byte after it stay.
        InstallCase{.name = "CtrlZAtTheEnd",
                    .before = OtherA + "\x1A",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = OtherA + Ours + "\x1A"},
        InstallCase{.name = "CtrlZThenJunk",
                    .before = OtherA + "\x1A" + std::string(100, '\0'),
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = OtherA + Ours + "\x1A" + std::string(100, '\0')},
        InstallCase{.name = "CtrlZAfterAnUnendedLine",
                    .before = "`0B`2ard\x1A",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = "`0B`2ard\r\n" + Ours + "\x1A"},
        InstallCase{.name = "CtrlZFarFromTheEnd",
                    .before = OtherA + "\x1A" + std::string(500, 'x') + "\r\n",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = OtherA + Ours + "\x1A" + std::string(500, 'x') + "\r\n"},
        InstallCase{.name = "TwoCtrlZ",
                    .before = OtherA + "\x1A" + OtherB + "\x1A",
                    .moduleDir = "C:\\LORD\\QUIL",
                    .after = OtherA + Ours + "\x1A" + OtherB + "\x1A"},
        // Not checked, and written whole though the command line passes 255 characters.
        InstallCase{
            .name = "LongMissingModuleDirectory",
            .before = OtherA,
            .moduleDir = LongModuleDir,
            .after = OtherA + LongModuleDir + "\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Host paths typed for either directory go into the entry as their DOS names, under the
// closest DOORPC_DRIVE_x that holds them, since LORD runs the command line; one that no
// mapping holds is refused before the file is touched, with a line naming the setting.
struct HostPathCase {
  const char* name;
  // Maps the name of a setting to its folder. Left empty, the run is given no DOORPC_DRIVE_x at
  // all.
  std::map<std::string, std::string> drives = {};  // "<drive>" stands for the scratch drive
  std::string lordDir = "", moduleDir = "";        // typed; "<drive>" the same
  int exitCode = 0;
  // Without the line end and the menu line, which the test adds itself.
  std::string entry = "";  // the command line written; "" when refused
  std::string err = "";    // standard error
};
void PrintTo(const HostPathCase& c, std::ostream* os) { *os << c.name; }

// Replaces each "<drive>" (7 characters) by the scratch folder: "<drive>/LORD" becomes that
// folder's path with /LORD after it. The search starts again from the front each time, so it ends
// only because the folder's path does not itself contain "<drive>".
std::string atDrive(std::string text, const LordFolder& folder) {
  for (std::size_t at; (at = text.find("<drive>")) != std::string::npos;)
    text.replace(at, 7, folder.drive().string());
  return text;
}

class QuilinstHostPaths : public ::testing::TestWithParam<HostPathCase> {};

// The scratch folder has a new path in each run, so the cases are written with a placeholder that
// is filled in for the settings, the typed lines and the expected error alike.
TEST_P(QuilinstHostPaths, GoIntoTheEntryAsDosNames) {
  const HostPathCase& c = GetParam();
  LordFolder folder;
  folder.writeList(OtherA);
  std::map<std::string, std::string> env{{"DOORPC_CONSOLE", "stream"}};
  for (const auto& [k, v] : c.drives) env[k] = atDrive(v, folder);
  // Made for each case, though only two use it: one path goes through other/.. on its way to LORD,
  // and one case maps drive C: to this folder so that LORD lies outside it.
  std::filesystem::create_directories(folder.drive() / "other");
  const RunResult r =
      spawnProgram(Program, {}, env,
                   "I\n" + atDrive(c.lordDir, folder) + "\n" + atDrive(c.moduleDir, folder) + "\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.err, atDrive(c.err, folder));
  // With no entry expected, the list must be exactly as it was written above; otherwise the entry
  // and its menu line follow the old content.
  EXPECT_EQ(folder.readList(),
            c.entry.empty() ? OtherA : OtherA + c.entry + "\r\n`0Q`2uillery\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, QuilinstHostPaths,
    ::testing::Values(
        HostPathCase{.name = "UnderDriveC",
                     .drives = {{"DOORPC_DRIVE_C", "<drive>"}},
                     .lordDir = "<drive>/LORD",
                     .moduleDir = "<drive>/LORD/QUIL/",
                     .exitCode = 0,
                     .entry = "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD"},
        HostPathCase{.name = "OneHostOneDos",
                     .drives = {{"DOORPC_DRIVE_C", "<drive>"}},
                     .lordDir = "<drive>/./other/../LORD",
                     .moduleDir = "D:\\QUIL",
                     .exitCode = 0,
                     .entry = "D:\\QUIL\\QUILRY.EXE * C:\\LORD"},
        HostPathCase{.name = "TheClosestDrive",
                     .drives = {{"DOORPC_DRIVE_C", "<drive>"}, {"DOORPC_DRIVE_L", "<drive>/LORD"}},
                     .lordDir = "<drive>/LORD",
                     .moduleDir = "<drive>/LORD/QUIL",
                     .exitCode = 0,
                     .entry = "L:\\QUIL\\QUILRY.EXE * L:\\"},
        HostPathCase{.name = "NoDriveHoldsIt",
                     .drives = {{"DOORPC_DRIVE_C", "<drive>/other"}},
                     .lordDir = "<drive>/LORD",
                     .moduleDir = "<drive>/LORD/QUIL",
                     .exitCode = 1,
                     .err = "<drive>/LORD: no DOORPC_DRIVE_x holds this folder; LORD needs its DOS "
                            "name (set one to a folder above it)\n"},
        HostPathCase{.name = "NoDriveMapped",
                     .drives = {},
                     .lordDir = "<drive>/LORD",
                     .moduleDir = "<drive>/LORD/QUIL",
                     .exitCode = 1,
                     .err = "<drive>/LORD: no drive is mapped; LORD needs its DOS name (set "
                            "DOORPC_DRIVE_C, e.g. DOORPC_DRIVE_C=<drive>)\n"},
        // A DOS path on a drive nobody mapped: the I/O error, and for the sysop the setting.
        HostPathCase{.name = "DosPathWithoutItsDrive",
                     .drives = {},
                     .lordDir = "C:\\LORD",
                     .moduleDir = "C:\\LORD\\QUIL",
                     .exitCode = 3,
                     .err = "I/O error 3 (Path not found): C:\\LORD\\3rdparty.dat: drive C: is not "
                            "mapped (set DOORPC_DRIVE_C)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An install does not look for an entry already there: the second run appends its own after the
// first. An uninstall takes out one of them at a time, as the case TwoEntriesTheLastGoes shows.
TEST(QuilinstInstallAgain, TwiceGivesTwoEntries) {
  LordFolder folder;
  folder.writeList(OtherA);
  for (int run = 0; run < 2; ++run) {
    const RunResult r = runQuilinst(folder, "I\nC:\\LORD\nC:\\LORD\\QUIL\n");
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0);
  }
  EXPECT_EQ(folder.readList(), OtherA + Ours + Ours);
}

// ---- the choice ----

struct ChoiceCase {
  // Also expected back unchanged in the echo, so a word such as "install" must be shown in full
  // although only its first letter counts.
  const char* typed;  // the choice line
  char job;           // 'I' or 'U'
};
// These cases get no names of their own and are numbered by GoogleTest, so the typed text printed
// here is what tells them apart.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.typed; }

class QuilinstChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Each job starts from a list on which it has something to do, so that the job that ran can be
// told from the list as well as from the output.
TEST_P(QuilinstChoice, FirstCharacterInEitherCaseChoosesTheJob) {
  const ChoiceCase c = GetParam();
  LordFolder folder;
  folder.writeList(c.job == 'I' ? OtherA : OtherA + Ours + OtherB);
  // The uninstall asks for no module directory; its second line end is the key that answers
  // <MORE>.
  const std::string paths = c.job == 'I' ? "C:\\LORD\nC:\\LORD\\QUIL\n" : "C:\\LORD\n\n";
  const RunResult r = runQuilinst(folder, std::string(c.typed) + "\n" + paths);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  if (c.job == 'I') {
    EXPECT_EQ(r.out, installTranscript(c.typed, "C:\\LORD", "C:\\LORD\\QUIL"));
    EXPECT_EQ(folder.readList(), OtherA + Ours);
  } else {
    EXPECT_EQ(r.out, uninstallTranscript(c.typed));
    EXPECT_EQ(folder.readList(), OtherA + OtherB);
  }
}

// "Ivy" is no command, yet it installs: whatever follows the first letter is ignored.
INSTANTIATE_TEST_SUITE_P(Choices, QuilinstChoice,
                         ::testing::Values(ChoiceCase{.typed = "i", .job = 'I'},
                                           ChoiceCase{.typed = "install", .job = 'I'},
                                           ChoiceCase{.typed = "Ivy", .job = 'I'},
                                           ChoiceCase{.typed = "U", .job = 'U'},
                                           ChoiceCase{.typed = "u", .job = 'U'},
                                           ChoiceCase{.typed = "uninstall", .job = 'U'}));

struct EndCase {
  const char* name;
  // Cases that type a wrong choice go on with valid directories. A program that went on to install
  // all the same would find its answers and change the list, and the test would see it.
  const char* keys;  // all that is typed
  // Empty when nothing is typed, since the keys end before there is anything to echo, a line end
  // included.
  const char* echo;  // what the choice line shows, with its line end
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class QuilinstOtherChoice : public ::testing::TestWithParam<EndCase> {};

// A choice that is neither job ends the run with exit code 0 after the menu, with no further
// prompt.
TEST_P(QuilinstOtherChoice, EndsAtOnceWithoutAMessage) {
  const EndCase c = GetParam();
  LordFolder folder;
  folder.writeList(OtherA + Ours);
  // The time has to be set after the list is written and read back before the run. A rewrite with
  // the same bytes would pass the comparison of the content, but it would move the time from the
  // past to now.
  folder.ageList();
  const auto before = folder.listTime();
  const RunResult r = runQuilinst(folder, c.keys);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Menu + c.echo);
  EXPECT_EQ(folder.readList(), OtherA + Ours);
  EXPECT_EQ(folder.listTime(), before);
}

// The space in " I" is not skipped: it is the first character, so the line chooses nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, QuilinstOtherChoice,
    ::testing::Values(
        EndCase{.name = "X", .keys = "X\nC:\\LORD\nC:\\LORD\\QUIL\n", .echo = "X\r\n"},
        EndCase{.name = "Empty", .keys = "\nC:\\LORD\nC:\\LORD\\QUIL\n", .echo = "\r\n"},
        EndCase{.name = "LeadingSpace", .keys = " I\nC:\\LORD\nC:\\LORD\\QUIL\n", .echo = " I\r\n"},
        EndCase{.name = "NothingTyped", .keys = "", .echo = ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- uninstall ----

std::string numberedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// Both texts are the complete list. They differ by the removed entry and, where the old list had
// other line ends, by the CR LF written in their place.
struct UninstallCase {
  const char* name;
  std::string before;
  std::string after;
};
void PrintTo(const UninstallCase& c, std::ostream* os) { *os << c.name; }

class QuilinstUninstall : public ::testing::TestWithParam<UninstallCase> {};

// The rule behind the cases: the last line that holds QUILRY goes together with the line after it,
// if there is one, and the other lines keep their order.
TEST_P(QuilinstUninstall, RemovesTheLastEntryAndKeepsEveryOtherLine) {
  const UninstallCase& c = GetParam();
  LordFolder folder;
  folder.writeList(c.before);
  // The space at the end is the key for the <MORE> pause.
  const RunResult r = runQuilinst(folder, "U\nC:\\LORD\n ");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, uninstallTranscript("U"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(folder.readList(), c.after);
}

// 317 characters, so a line cut at 255 would lose its end. The name in it is in lower case and
// must not count as a match; otherwise the copy at the end of the list would be removed in place
// of the entry.
const std::string LongLine = std::string(300, 'x') + " not ours: quilry";

// In LoneLfAndNoFinalLineEnd the lines are "a", the command line, the menu line, an empty one and
// "b"; the two in the middle go and "a", "" and "b" are written with CR LF. OnlyTheLastLine has no
// menu line after the command, so a single line goes. The long list has 44 lines before and 42
// after.
INSTANTIATE_TEST_SUITE_P(
    Files, QuilinstUninstall,
    ::testing::Values(
        UninstallCase{
            .name = "MiddleOfSixLines", .before = OtherA + Ours + OtherB, .after = OtherA + OtherB},
        UninstallCase{.name = "OnlyTheLastLine",
                      .before = OtherA + "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n",
                      .after = OtherA},
        UninstallCase{.name = "FirstTwoLines", .before = Ours + OtherA, .after = OtherA},
        // The last line naming the program counts; the earlier entry stays.
        UninstallCase{.name = "TwoEntriesTheLastGoes",
                      .before = Ours + OtherA + Ours + OtherB,
                      .after = Ours + OtherA + OtherB},
        // Any line holding the name counts, whatever else it says.
        UninstallCase{.name = "NameInsideALine",
                      .before = OtherA + "rem QUILRYX\r\nmenu\r\n" + OtherB,
                      .after = OtherA + OtherB},
        // Written back with CR LF everywhere, the last line included.
        UninstallCase{.name = "LoneLfAndNoFinalLineEnd",
                      .before = "a\nC:\\QUIL\\QUILRY.EXE * C:\\LORD\n`0Q`2uillery\n\nb",
                      .after = "a\r\n\r\nb\r\n"},
        // The Ctrl-Z end mark and every byte after it stay; a last line that runs into it
        // without a line end still does.
        UninstallCase{.name = "CtrlZKeptWithWhatFollows",
                      .before = OtherA + Ours + OtherB + "\x1A" + std::string(50, '\0'),
                      .after = OtherA + OtherB + "\x1A" + std::string(50, '\0')},
        UninstallCase{.name = "TextRunningIntoTheCtrlZ",
                      .before = Ours + OtherA + "`0X`2tra\r\x1A\r\n",
                      .after = OtherA + "`0X`2tra\r\x1A\r\n"},
        // A list much longer than 30 lines, and lines longer than 255 characters.
        UninstallCase{.name = "LongListAndLongLines",
                      .before = numberedLines(1, 20) + LongLine + "\r\n" + Ours +
                                numberedLines(21, 40) + LongLine + "\r\n",
                      .after = numberedLines(1, 20) + LongLine + "\r\n" + numberedLines(21, 40) +
                               LongLine + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys come from a FIFO this test holds open: a key can still come, so the pause waits.
TEST(QuilinstUninstallPause, WaitsForAKeyAfterRewriting) {
  // Shows that the list is rewritten before the pause and not after it: the run is cut off while
  // it waits, and the entry must already be gone.
  LordFolder folder;
  folder.writeList(OtherA + Ours + OtherB);
  const std::string fifo = (folder.drive() / "keys").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the FIFO needs no reader to be there yet; opened without
  // waiting for writing alone, it would fail until the program had opened its end. As long as this
  // descriptor is open, the program does not see the end of its keys.
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // The keys stop after the LORD directory, so none is left for the pause.
  const std::string keys = "U\nC:\\LORD\n";
  ASSERT_EQ(write(writer, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  // Here running into the limit is the expected result, so the limit is short. The keys are read
  // from the FIFO named in DOORPC_KEYS, and standard input is left empty.
  const RunResult r = spawnProgram(Program, {},
                                   {{"DOORPC_CONSOLE", "stream"},
                                    {"DOORPC_KEYS", fifo},
                                    {"DOORPC_DRIVE_C", folder.drive().string()}},
                                   "", std::chrono::milliseconds(1500));
  // Must come after the run: closing the last writer earlier would end the keys, and with them the
  // pause.
  close(writer);
  EXPECT_TRUE(r.timedOut);
  // The output gathered up to the cut-off must already show the message and <MORE>.
  EXPECT_EQ(r.out, uninstallTranscript("U"));
  EXPECT_EQ(folder.readList(), OtherA + OtherB);
}

// With the keys at their end nothing can answer the pause: the program ends there.
TEST(QuilinstUninstallPause, EndsAtTheEndOfTheKeys) {
  // Types the same keys as the test above, but on standard input, which ends after them. The limit
  // is there only to turn a pause that never ends into a failure.
  LordFolder folder;
  folder.writeList(OtherA + Ours + OtherB);
  const RunResult r = runQuilinst(folder, "U\nC:\\LORD\n", std::chrono::seconds(10));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, uninstallTranscript("U"));
  EXPECT_EQ(folder.readList(), OtherA + OtherB);
}

struct NotInstalledCase {
  const char* name;
  // The bytes before the run and, as nothing may be written, after it too.
  std::string list;
};
void PrintTo(const NotInstalledCase& c, std::ostream* os) { *os << c.name; }

class QuilinstNotInstalled : public ::testing::TestWithParam<NotInstalledCase> {};

// With no entry to remove the program says so and ends at once: the expected output has no <MORE>,
// and the keys hold none to answer one.
TEST_P(QuilinstNotInstalled, SaysSoAndLeavesTheFileAlone) {
  const NotInstalledCase& c = GetParam();
  LordFolder folder;
  folder.writeList(c.list);
  // Makes a rewrite with identical bytes visible through the modification time.
  folder.ageList();
  const auto before = folder.listTime();
  const RunResult r = runQuilinst(folder, "U\nC:\\LORD\n");
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Menu + "U\r\n\r\n" + LordPrompt +
                       "C:\\LORD\r\n\r\nQuillery has not been installed yet!\r\n");
  EXPECT_EQ(folder.readList(), c.list);
  EXPECT_EQ(folder.listTime(), before);
}

// The search tells upper from lower case, so quilry.exe and Quilry.exe do not count.
// NoFinalLineEnd would gain a CR LF if the list were rewritten even without an entry, as an
// uninstall ends its last line with one.
INSTANTIATE_TEST_SUITE_P(
    Files, QuilinstNotInstalled,
    ::testing::Values(
        NotInstalledCase{.name = "OtherModulesOnly", .list = OtherA + OtherB},
        NotInstalledCase{.name = "LowerCaseOnly",
                         .list = "c:\\lord\\quil\\quilry.exe * c:\\lord\r\n"
                                 "`0Q`2uillery\r\n"},
        NotInstalledCase{.name = "MixedCase", .list = "C:\\QUIL\\Quilry.exe * C:\\LORD\r\nx\r\n"},
        NotInstalledCase{.name = "EmptyFile", .list = ""},
        NotInstalledCase{.name = "NoFinalLineEnd", .list = "C:\\LORD\\BAR\\BARD.EXE * C:\\LORD"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failed file operations ----

enum class Setup { NoList, NoLordFolder, ListOnFullDisk };

struct FailureCase {
  const char* name;
  Setup setup;
  char choice;
  std::string lordDir;
  // The DOS error, expected both as the exit code and as the number in the message.
  std::uint16_t code;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class QuilinstFailure : public ::testing::TestWithParam<FailureCase> {};

// Builds the keys and the expected output side by side, since the two jobs ask different
// questions: an install fails after the module prompt, an uninstall right after the LORD
// directory. The error line follows the last echoed answer with no empty line between them.
TEST_P(QuilinstFailure, StopsWithTheDosErrorAndOneLineNamingIt) {
  const FailureCase& c = GetParam();
  LordFolder folder;
  switch (c.setup) {
    // Nothing to do: a new LordFolder has a LORD folder without a list in it.
    case Setup::NoList: break;
    // This removes an empty folder only, which holds here because no list has been written.
    case Setup::NoLordFolder: std::filesystem::remove(folder.lord()); break;
    case Setup::ListOnFullDisk: folder.writeList(OtherA + Ours + OtherB); break;
  }
  const std::string moduleDir = c.lordDir + "\\QUIL";
  std::string keys = std::string(1, c.choice) + "\n" + c.lordDir + "\n";
  // Ends with the echo of the LORD directory; the install adds its second prompt below.
  std::string shown = Menu + c.choice + "\r\n\r\n" + LordPrompt + c.lordDir + "\r\n";
  if (c.choice == 'I') {
    keys += moduleDir + "\n";
    shown += ModulePrompt + moduleDir + "\r\n";
  } else {
    keys += "\n";  // a key for a pause that must not come
  }
  const RunResult r = c.setup == Setup::ListOnFullDisk ? runQuilinstOnFullDisk(folder, keys)
                                                       : runQuilinst(folder, keys);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, c.code);
  // The message gives the DOS name built from the typed directory, with the file name in lower
  // case, although the file on the host is 3RDPARTY.DAT.
  EXPECT_EQ(r.out, shown + ioErrorLine(c.code, c.lordDir + "\\3rdparty.dat"));
  // Checks the whole folder and not just the list, so a leftover working file would fail the test
  // as well.
  if (c.setup == Setup::NoList) {
    EXPECT_TRUE(std::filesystem::is_empty(folder.lord()));  // nothing created
  }
  if (c.setup == Setup::NoLordFolder) {
    EXPECT_FALSE(std::filesystem::exists(folder.lord()));
  }
  // A failed install must leave the old list byte for byte, with no part of the new entry in it.
  if (c.setup == Setup::ListOnFullDisk && c.choice == 'I') {
    EXPECT_EQ(folder.readList(), OtherA + Ours + OtherB);
  }
}

// The code tells how far the path led: 2 when the folder is there but the list is not, 3 when the
// folder is missing or its drive has no mapping, as with D: when only C: is set, and 101 when the
// list was found but could not be written. Each situation is tried with both jobs.
INSTANTIATE_TEST_SUITE_P(Failures, QuilinstFailure,
                         ::testing::Values(FailureCase{.name = "InstallNoList",
                                                       .setup = Setup::NoList,
                                                       .choice = 'I',
                                                       .lordDir = "C:\\LORD",
                                                       .code = 2},
                                           FailureCase{.name = "UninstallNoList",
                                                       .setup = Setup::NoList,
                                                       .choice = 'U',
                                                       .lordDir = "C:\\LORD",
                                                       .code = 2},
                                           FailureCase{.name = "InstallNoFolder",
                                                       .setup = Setup::NoLordFolder,
                                                       .choice = 'I',
                                                       .lordDir = "C:\\LORD",
                                                       .code = 3},
                                           FailureCase{.name = "UninstallNoFolder",
                                                       .setup = Setup::NoLordFolder,
                                                       .choice = 'U',
                                                       .lordDir = "C:\\LORD",
                                                       .code = 3},
                                           FailureCase{.name = "InstallUnmappedDrive",
                                                       .setup = Setup::NoList,
                                                       .choice = 'I',
                                                       .lordDir = "D:\\LORD",
                                                       .code = 3},
                                           FailureCase{.name = "UninstallUnmappedDrive",
                                                       .setup = Setup::NoList,
                                                       .choice = 'U',
                                                       .lordDir = "D:\\LORD",
                                                       .code = 3},
                                           FailureCase{.name = "InstallDiskFull",
                                                       .setup = Setup::ListOnFullDisk,
                                                       .choice = 'I',
                                                       .lordDir = "C:\\LORD",
                                                       .code = 101},
                                           FailureCase{.name = "UninstallDiskFull",
                                                       .setup = Setup::ListOnFullDisk,
                                                       .choice = 'U',
                                                       .lordDir = "C:\\LORD",
                                                       .code = 101}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace insttest
