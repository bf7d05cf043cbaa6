// The PC layer's namespaces follow its floors: the code of pc/F/ is in pc::F; each floor
// keeps what only the floors above may use in an inner namespace (core, detail, internal);
// the system's folders never name one, and no face brings in, directly or through what it
// includes, a header that declares one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> floors = {"hw", "config", "line", "console", "dev", "dos", "run"};
const std::vector<std::string> systemFolders = {"ansi", "comm",   "terminal",
                                                "door", "module", "install"};
const std::regex innerName(R"(\bpc::(\w+::)?(core|detail|internal)\b)");
const std::regex innerDeclared(
    R"(^namespace (pc::\w+::(core|detail|internal)\b|(core|detail|internal) \{))");
const std::regex pcNamespace(R"(^namespace pc(::(\w+))?\b)");
const std::regex pcInclude(R"re(^#include "(pc/[^"]+)")re");

bool isSource(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".hpp"; }

std::string rel(const fs::path& root, const fs::path& p) {
  return fs::relative(p, root).generic_string();
}

// Every source file under `folder`, node_modules left out.
std::vector<fs::path> sourcesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && it->path().filename() == "node_modules") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && isSource(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// "file:line names pc::F::core" for each mention of a floor's inner namespace in the
// system's folders.
std::vector<std::string> innerNamesInSystem(const fs::path& root) {
  std::vector<std::string> found;
  for (const std::string& folder : systemFolders)
    for (const fs::path& file : sourcesUnder(root / folder)) {
      std::ifstream in(file);
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, innerName))
          found.push_back(rel(root, file) + ":" + std::to_string(n) + " names " + m.str(0));
      }
    }
  return found;
}

// "pc/F.hpp brings in H" for each header a face reaches, directly or through what it
// includes, that declares an inner namespace.
std::vector<std::string> facesReachingInside(const fs::path& root) {
  std::vector<std::string> found;
  for (const std::string& floor : floors) {
    const std::string face = "pc/" + floor + ".hpp";
    std::set<std::string> seen;
    std::vector<std::string> todo = {face};
    while (!todo.empty()) {
      const std::string header = todo.back();
      todo.pop_back();
      if (!seen.insert(header).second) continue;
      std::ifstream in(root / header);
      std::string line;
      bool inside = false;
      while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, pcInclude)) todo.push_back(m.str(1));
        inside = inside || std::regex_search(line, innerDeclared);
      }
      if (inside) found.push_back(face + " brings in " + header);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// "file: namespace pc::X" for each namespace in a floor's files that is not the floor's.
std::vector<std::string> namespacesOffTheirFloor(const fs::path& root) {
  std::vector<std::string> found;
  for (const std::string& floor : floors) {
    std::vector<fs::path> files = sourcesUnder(root / "pc" / floor);
    files.push_back(root / "pc" / (floor + ".hpp"));
    for (const fs::path& file : files) {
      std::ifstream in(file);
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, pcNamespace) && m.str(2) != floor)
          found.push_back(rel(root, file) + ": " + m.str(0));
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Namespaces, TheSystemNamesNoFloorsInside) {
  EXPECT_EQ(innerNamesInSystem(SOURCE_DIR), std::vector<std::string>{});
}

TEST(Namespaces, NoFaceBringsInAFloorsInside) {
  EXPECT_EQ(facesReachingInside(SOURCE_DIR), std::vector<std::string>{});
}

TEST(Namespaces, EachFloorsCodeIsInTheFloorsNamespace) {
  EXPECT_EQ(namespacesOffTheirFloor(SOURCE_DIR), std::vector<std::string>{});
}

// The checks themselves, on a small tree of their own.
class ScratchNamespaces : public ::testing::Test {
 protected:
  void write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  support::ScratchFolder scratch_{"namespaces_test"};
  fs::path root_ = scratch_.path();
};

TEST_F(ScratchNamespaces, EachRuleFindsWhatBreaksIt) {
  write("pc/hw.hpp", "#include \"pc/hw/io.hpp\"\n");
  write("pc/hw/io.hpp", "namespace pc::hw {\nvoid outb();\n}  // namespace pc::hw\n");
  write("pc/hw/delivery.hpp", "namespace pc::hw::core {\nvoid setFlag(bool);\n}\n");
  write("pc/dos/files.cpp", "#include \"pc/hw/delivery.hpp\"\nnamespace pc::dos {\n}\n");
  write("comm/uart_isr.cpp", "#include \"pc/hw.hpp\"\nvoid isr() { pc::hw::outb(); }\n");
  EXPECT_EQ(innerNamesInSystem(root_), std::vector<std::string>{});
  EXPECT_EQ(facesReachingInside(root_), std::vector<std::string>{});
  EXPECT_EQ(namespacesOffTheirFloor(root_), std::vector<std::string>{});

  write("pc/hw/io.hpp", "#include \"pc/hw/bus.hpp\"\nnamespace pc::hw {\n}\n");
  write("pc/hw/bus.hpp", "namespace pc::hw {\nnamespace detail {\n}\n}\n");
  write("pc/dos/files.cpp", "namespace pc {\n}\nnamespace pc::hw::core {\n}\n");
  write("comm/uart_isr.cpp", "void isr() { pc::hw::core::setFlag(true); }\n");
  write("door/chat.cpp", "using pc::detail::x;\n");
  EXPECT_EQ(innerNamesInSystem(root_), (std::vector<std::string>{
                                           "comm/uart_isr.cpp:1 names pc::hw::core",
                                           "door/chat.cpp:1 names pc::detail",
                                       }));
  EXPECT_EQ(facesReachingInside(root_),
            std::vector<std::string>{"pc/hw.hpp brings in pc/hw/bus.hpp"});
  EXPECT_EQ(namespacesOffTheirFloor(root_), (std::vector<std::string>{
                                                "pc/dos/files.cpp: namespace pc",
                                                "pc/dos/files.cpp: namespace pc::hw",
                                            }));
}

}  // namespace
