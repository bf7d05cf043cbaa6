// Every program-wide record of QUILRY (an `inline Record name;` in a header of its folders)
// is put back by resetProgramState(), so a record added to the program cannot carry one
// test's state into the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> quilryFolders = {"ansi", "comm", "terminal", "door", "module"};

// The records the folders' headers declare that module/program_state.cpp does not reset.
std::vector<std::string> recordsNotReset(const fs::path& root) {
  std::ifstream in(root / "module/program_state.cpp");
  std::stringstream text;
  text << in.rdbuf();
  const std::string resets = text.str();
  const std::regex record(R"(^inline (constinit )?[A-Z]\w* (\w+)( ?\{\})?;)");
  std::vector<std::string> missing;
  for (const std::string& folder : quilryFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(root / folder)) {
      if (e.path().extension() != ".hpp") continue;
      std::ifstream header(e.path());
      std::string line;
      while (std::getline(header, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, record)) continue;
        if (resets.find("  " + m.str(2) + " = {};") == std::string::npos)
          missing.push_back(folder + "/" + e.path().filename().string() + ": " + m.str(2));
      }
    }
  }
  return missing;
}

TEST(ProgramState, EveryRecordIsReset) {
  EXPECT_EQ(recordsNotReset(SOURCE_DIR), std::vector<std::string>{});
}

TEST(ProgramState, ARecordLeftOutIsFound) {
  support::ScratchFolder scratch{"program_state_test"};
  const fs::path root = scratch.path();
  fs::create_directories(root / "module");
  fs::create_directories(root / "door");
  std::ofstream(root / "module/program_state.cpp")
      << "void resetProgramState() {\n  chat = {};\n}\n";
  std::ofstream(root / "door/chat.hpp") << "struct Chat {};\ninline Chat chat;\n";
  EXPECT_EQ(recordsNotReset(root), std::vector<std::string>{});
  std::ofstream(root / "door/status_line.hpp") << "inline constinit StatusLine statusLine{};\n";
  EXPECT_EQ(recordsNotReset(root), std::vector<std::string>{"door/status_line.hpp: statusLine"});
}

}  // namespace
