// The folders and files the settings name, looked at before anything starts: every
// DOORPC_DRIVE_x must be a folder, and DOORPC_SCREEN something the dump can be written to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pc/config/settings.hpp"
#include "pc/run/machine.hpp"
#include "pc/run/run_steps.hpp"
#include "support/scratch_folder.hpp"
#include "support/tmpfs.hpp"

namespace {

namespace fs = std::filesystem;

class SettingPaths : public ::testing::Test {
 protected:
  support::ScratchFolder scratch{"setting_paths"};
  fs::path dir = scratch.path();
  void SetUp() override {
    fs::create_directory(dir / "folder");
    std::ofstream(dir / "folder" / "file") << "x";
  }
  // "" when accepted, else the message.
  static std::string check(const pc::config::Settings& s) {
    std::string error;
    return pc::run::detail::checkSettingPaths(s, error) ? std::string() : error;
  }
};

TEST_F(SettingPaths, DrivesMustBeFolders) {
  pc::config::Settings s;
  s.drive['C' - 'A'] = (dir / "folder").string();
  EXPECT_EQ(check(s), "");
  s.drive['D' - 'A'] = (dir / "nonexistent").string();
  EXPECT_EQ(check(s), "DOORPC_DRIVE_D: " + (dir / "nonexistent").string() + " is not a folder");
  s.drive['D' - 'A'] = (dir / "folder" / "file").string();
  EXPECT_EQ(check(s), "DOORPC_DRIVE_D: " + (dir / "folder" / "file").string() + " is not a folder");
}

TEST_F(SettingPaths, ScreenMustBeSomethingTheDumpCanBeWrittenTo) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("folder/file", dir / "link");
  fs::create_symlink("gone/file", dir / "dangling");
  struct Case {
    const char* name;
    const char* message;  // the end of the message after the path; "" when accepted
  };
  const Case cases[] = {
      {.name = "folder/new", .message = ""},
      {.name = "folder/file", .message = ""},
      {.name = "fifo", .message = ""},  // written in place
      {.name = "link", .message = ""},  // its target is replaced
      {.name = "gone/screen", .message = ": the folder "},
      {.name = "dangling", .message = ": the folder "},
      {.name = "folder", .message = " is a folder"},
      {.name = "folder/file/screen", .message = ": Not a directory"},
      // Room for the name itself, none for its hidden new file's.
      {.name = "folder/"
               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       .message = ": the name is too long for its new file beside it"},
  };
  for (const Case& c : cases) {
    pc::config::Settings s;
    s.screen = (dir / c.name).string();
    const std::string error = check(s);
    if (*c.message == '\0') {
      EXPECT_EQ(error, "") << c.name;
    } else {
      // A long path is shown cut, so its message is known by its end.
      EXPECT_TRUE(
          error.rfind("DOORPC_SCREEN: " + s.screen + c.message, 0) == 0 ||
          (error.size() >= std::strlen(c.message) &&
           error.compare(error.size() - std::strlen(c.message), std::string::npos, c.message) == 0))
          << c.name << ": " << error;
    }
  }
}

// Root writes anywhere on a writable disk: a read-only mount is what stops it.
TEST_F(SettingPaths, ScreenInAFolderThatCannotBeWrittenIsRefused) {
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  support::Tmpfs readOnly(locked, 64 * 1024, true);
  if (geteuid() != 0) {
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  } else if (!readOnly.mounted()) {
    GTEST_SKIP() << readOnly.why();
  }
  pc::config::Settings s;
  s.screen = (locked / "screen").string();
  EXPECT_EQ(check(s).rfind("DOORPC_SCREEN: " + s.screen + ": the folder " + locked.string() +
                               " cannot be written",
                           0),
            0u)
      << check(s);
  if (geteuid() != 0) fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
