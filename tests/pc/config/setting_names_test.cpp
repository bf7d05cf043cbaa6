// The check that every DOORPC_ variable of the environment is a setting the machine knows.
#include "pc/config/setting_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds made-up environments to checkSettingNames and compares the verdict and the message. The
// helper builds the null-terminated pointer array that a real environment has, and takes its
// entries by value because the pointers lead into those strings, which must outlive the call. The
// tests cover accepted names, refused ones with a suggestion, and the limit on length.
bool check(std::vector<std::string> entries, std::string& error) {
  std::vector<char*> env;
  for (std::string& e : entries) env.push_back(e.data());
  env.push_back(nullptr);
  return pc::config::checkSettingNames(env.data(), error);
}

TEST(SettingNames, EverySettingIsKnownAndOtherVariablesAreLeftAlone) {
  // "DOORPC=x" lacks the underscore and "XDOORPC_COM1=1" has the prefix only further in, so
  // neither counts as a setting.
  std::vector<std::string> env{"PATH=/bin",         "DOORPC=x",       "XDOORPC_COM1=1",
                               "DOORPC_LOG=/tmp/l", "DOORPC_SCREEN=", "DOORPC_DRIVE_Z=/",
                               "DOORPC_DRIVE_C=/"};
  for (int n = 1; n <= 8; ++n) env.push_back("DOORPC_COM" + std::to_string(n) + "=stdio");
  for (const char* name : {"FOSSIL", "UART", "DOS", "VIDEO", "CLOCK", "CONSOLE", "KEYS"})
    env.push_back(std::string("DOORPC_") + name + "=x");
  std::string error;
  EXPECT_TRUE(check(env, error)) << error;
  EXPECT_EQ(error, "");
}

TEST(SettingNames, AnUnknownNameIsRefusedWithTheNearestKnownOne) {
  struct Case {
    const char* entry;
    const char* message;
  };
  const Case cases[] = {
      {.entry = "DOORPC_CMO1=stdio",
       .message = "DOORPC_CMO1: unknown setting (did you mean DOORPC_COM1?)"},
      {.entry = "DOORPC_COM9=stdio",
       .message = "DOORPC_COM9: unknown setting (did you mean DOORPC_COM1?)"},
      {.entry = "DOORPC_DRIVE_A=/",
       .message = "DOORPC_DRIVE_A: unknown setting (did you mean DOORPC_DRIVE_C?)"},
      {.entry = "DOORPC_CONSLE=tty",
       .message = "DOORPC_CONSLE: unknown setting (did you mean DOORPC_CONSOLE?)"},
      {.entry = "doorpc_com1=stdio",
       .message = "doorpc_com1: unknown setting (did you mean DOORPC_COM1?)"},
      // four edits from DOORPC_LOG
      {.entry = "DOORPC_LOGFILE=/x", .message = "DOORPC_LOGFILE: unknown setting"},
      {.entry = "DOORPC_=1", .message = "DOORPC_: unknown setting"},
      // no "="
      {.entry = "DOORPC_DSO", .message = "DOORPC_DSO: unknown setting (did you mean DOORPC_DOS?)"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The bad entry stands between a foreign variable and a valid setting, so neither of these may
    // hide it or be blamed for it.
    EXPECT_FALSE(check({"HOME=/root", c.entry, "DOORPC_COM1=stdio"}, error)) << c.entry;
    EXPECT_EQ(error, c.message);
  }
  // The first unknown one is named; a name too long for a line is cut.
  std::string error;
  EXPECT_FALSE(check({"DOORPC_X1=1", "DOORPC_X2=2"}, error));
  EXPECT_EQ(error.substr(0, 10), "DOORPC_X1:");
  EXPECT_FALSE(check({"DOORPC_" + std::string(200, 'Q') + "=1"}, error));
  // The name is cut to 60 characters, the 7 of "DOORPC_" and 53 of the 200 letters, and no
  // suggestion follows.
  EXPECT_EQ(error, "DOORPC_" + std::string(53, 'Q') + "...: unknown setting");
}

}  // namespace
