// cmake --install into a scratch prefix gives programs that run on their own: QUILINST
// installs the module into the installed sample LORD folder, QUILRY plays a visit there.
// The programs carry none of the PC layer's test access.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/lord_folder.hpp"
#include "support/process.hpp"

namespace insttest {
using namespace support;
namespace {

namespace fs = std::filesystem;

TEST(InstalledTree, HoldsWorkingProgramsTheReadmeAndTheSample) {
  LordFolder folder;
  const fs::path prefix = folder.drive() / "prefix";
  const RunResult inst =
      spawnProgram(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", prefix.string()}, {}, "");
  ASSERT_EQ(inst.exitCode, 0) << inst.out << inst.err;
  for (const char* program : {"bin/quilry", "bin/quilinst"}) {
    EXPECT_EQ(access((prefix / program).c_str(), X_OK), 0) << program;
    const RunResult nm =
        spawnProgram("/bin/sh", {"-c", "exec nm -C \"$0\"", (prefix / program).string()},
                     {{"PATH", "/usr/bin:/bin"}}, "");
    ASSERT_EQ(nm.exitCode, 0) << program << ": " << nm.err;
    EXPECT_NE(nm.out.find("pc::runProgram"), std::string::npos)
        << program << ": no symbols to look at";
    EXPECT_EQ(nm.out.find("pc::test::"), std::string::npos) << program << " holds test access";
  }
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/quilry/README.md"));
  const fs::path sample = prefix / "share/quilry/LORD";
  for (const char* file : {"PLAYER.DAT", "INFO.1", "3RDPARTY.DAT"})
    EXPECT_TRUE(fs::is_regular_file(sample / file)) << file;
  fs::copy(sample, folder.lord(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  const std::map<std::string, std::string> env{{"DOORPC_CONSOLE", "stream"},
                                               {"DOORPC_DRIVE_C", folder.drive().string()}};
  const std::string listBefore = folder.readList();
  const RunResult installer = spawnProgram((prefix / "bin/quilinst").string(), {}, env,
                                           "I\nC:\\LORD\nC:\\LORD\\QUIL\n");
  EXPECT_EQ(installer.exitCode, 0) << installer.out << installer.err;
  EXPECT_EQ(folder.readList(), listBefore + "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n");

  // A local call in the LORD folder, where the drop file is written back: enter, adopt.
  const RunResult visit = spawnProgram(
      "/bin/sh", {"-c", "cd \"$1\" && exec \"$0\" 1 'C:\\LORD'", (prefix / "bin/quilry").string(),
                  folder.lord().string()},
      env, "yaY ");
  EXPECT_EQ(visit.exitCode, 0) << visit.err;
  EXPECT_NE(visit.out.find("Quillery v1.15"), std::string::npos) << visit.out;
  EXPECT_NE(visit.out.find("<MORE>"), std::string::npos) << visit.out;
}

}  // namespace
}  // namespace insttest
