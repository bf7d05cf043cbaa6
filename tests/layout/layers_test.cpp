// The system's folders depend one way: each folder's files include only their own folder
// and the folders below it, so the folder graph has no circle and each library links only
// to the libraries below it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder with the folders it may include from, lowest first:
// pc < ansi < comm < terminal < door < module for QUILRY, pc < install for QUILINST.
const std::map<std::string, std::set<std::string>> layers = {
    {"pc", {}},
    {"ansi", {"pc"}},
    {"comm", {"ansi", "pc"}},
    {"terminal", {"comm", "ansi", "pc"}},
    {"door", {"terminal", "comm", "ansi", "pc"}},
    {"module", {"door", "terminal", "comm", "ansi", "pc"}},
    {"install", {"pc"}},
};

struct Include {
  std::string file;    // as found, relative to the root
  std::string folder;  // the folder it names
};

// Every `#include "folder/..."` of the files directly in each folder of `layers`.
std::map<std::string, std::vector<Include>> readIncludes(const fs::path& root) {
  std::map<std::string, std::vector<Include>> graph;
  for (const auto& [folder, below] : layers) {
    if (!fs::is_directory(root / folder)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      std::ifstream in(e.path());
      std::string line;
      while (std::getline(in, line)) {
        const std::string prefix = "#include \"";
        if (line.rfind(prefix, 0) != 0) continue;
        const std::size_t slash = line.find('/', prefix.size());
        if (slash == std::string::npos) continue;
        graph[folder].push_back({folder + "/" + e.path().filename().string(),
                                 line.substr(prefix.size(), slash - prefix.size())});
      }
    }
  }
  return graph;
}

// "file includes folder/" for each include of a folder that is neither its own nor below.
std::vector<std::string> upwardIncludes(const std::map<std::string, std::vector<Include>>& graph) {
  std::vector<std::string> wrong;
  for (const auto& [folder, includes] : graph)
    for (const Include& i : includes)
      if (i.folder != folder && layers.at(folder).count(i.folder) == 0)
        wrong.push_back(i.file + " includes " + i.folder + "/");
  std::sort(wrong.begin(), wrong.end());
  return wrong;
}

// A circle of folders as "a -> b -> a", or empty when there is none.
std::string findCircle(const std::map<std::string, std::vector<Include>>& graph) {
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& [folder, includes] : graph)
    for (const Include& i : includes)
      if (i.folder != folder) edges[folder].insert(i.folder);
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string circle;
  auto visit = [&](auto& self, const std::string& f) -> void {
    state[f] = 1;
    path.push_back(f);
    for (const std::string& to : edges[f]) {
      if (!circle.empty()) break;
      if (state[to] == 1) {
        auto from = std::find(path.begin(), path.end(), to);
        for (; from != path.end(); ++from) circle += *from + " -> ";
        circle += to;
      } else if (state[to] == 0) {
        self(self, to);
      }
    }
    path.pop_back();
    state[f] = 2;
  };
  for (const auto& [folder, includes] : graph)
    if (circle.empty() && state[folder] == 0) visit(visit, folder);
  return circle;
}

TEST(Layers, EachFolderIncludesOnlyItselfAndTheFoldersBelow) {
  const auto graph = readIncludes(SOURCE_DIR);
  ASSERT_EQ(graph.size(), layers.size()) << "a folder of the table has no includes or is gone";
  EXPECT_EQ(upwardIncludes(graph), std::vector<std::string>{});
  EXPECT_EQ(findCircle(graph), "");
}

TEST(Layers, EverySourceFolderHasItsPlaceInTheOrder) {
  const std::set<std::string> notSystem = {"tests", "bench", "sample", "scripts"};
  for (const fs::directory_entry& e : fs::directory_iterator(SOURCE_DIR)) {
    const std::string name = e.path().filename().string();
    if (!e.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0 ||
        notSystem.count(name) != 0)
      continue;
    bool sources = false;
    for (const fs::directory_entry& f : fs::directory_iterator(e.path()))
      sources = sources || f.path().extension() == ".cpp" || f.path().extension() == ".hpp";
    if (sources) {
      EXPECT_EQ(layers.count(name), 1u) << name << "/ is not in the order";
    }
  }
}

// The check itself, on a small tree: terminal/ reaching up into door/ makes a circle.
TEST(Layers, AnUpwardIncludeAndItsCircleAreFound) {
  const fs::path root = fs::temp_directory_path() / ("layers_test_" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("door/chat.cpp", "#include \"door/chat.hpp\"\n#include \"terminal/output.hpp\"\n");
  write("terminal/output.cpp", "#include <string>\n#include \"comm/com_port.hpp\"\n");
  auto graph = readIncludes(root);
  EXPECT_EQ(upwardIncludes(graph), std::vector<std::string>{});
  EXPECT_EQ(findCircle(graph), "");

  write("terminal/key_input.cpp", "#include \"door/sysop_keys.hpp\"\n");
  graph = readIncludes(root);
  EXPECT_EQ(upwardIncludes(graph),
            std::vector<std::string>{"terminal/key_input.cpp includes door/"});
  const std::string circle = findCircle(graph);
  EXPECT_TRUE(circle == "door -> terminal -> door" || circle == "terminal -> door -> terminal")
      << circle;
  fs::remove_all(root);
}

}  // namespace
