// The system's folders depend one way: each folder's files include only their own folder
// and the folders below it, so the folder graph has no circle and each library links only
// to the libraries below it. The PC layer's floors (pc/hw ... pc/run) hold to the same
// order among themselves, and the system's folders reach a floor only through its face
// header (pc/hw.hpp for pc/hw/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The PC layer's floors, lowest first.
const std::vector<std::string> pcFloors = {"pc/hw",  "pc/config", "pc/line", "pc/console",
                                           "pc/dev", "pc/dos",    "pc/run"};

// Each folder with the folders it may include from:
// pc/hw < pc/config < pc/line < pc/console < pc/dev < pc/dos < pc/run < ansi < comm < terminal
// < door < module for QUILRY, the PC layer < install for QUILINST.
std::map<std::string, std::set<std::string>> makeLayers() {
  std::map<std::string, std::set<std::string>> layers;
  std::set<std::string> below;
  for (const std::string& floor : pcFloors) {
    layers[floor] = below;
    below.insert(floor);
  }
  const std::set<std::string> pc = below;
  layers["pc/testing"] = pc;  // the tests' access: linked by tests and benchmarks only
  for (const char* folder : {"ansi", "comm", "terminal", "door", "module"}) {
    layers[folder] = below;
    below.insert(folder);
  }
  layers["install"] = pc;
  return layers;
}
const std::map<std::string, std::set<std::string>> layers = makeLayers();

struct Include {
  std::string file;    // as found, relative to the root
  std::string folder;  // the folder it names ("pc/hw" for pc/hw.hpp and pc/hw/...)
  bool pastFace;       // it names a file inside a floor of the PC layer, not its face
};

// The folder an include names: its first component, or for the PC layer its floor.
Include included(const std::string& file, const std::string& name) {
  const std::size_t slash = name.find('/');
  std::string folder = name.substr(0, slash);
  bool pastFace = false;
  if (folder == "pc") {
    const std::string rest = name.substr(slash + 1);
    const std::size_t next = rest.find('/');
    if (next != std::string::npos) {
      folder += "/" + rest.substr(0, next);
      pastFace = true;
    } else {
      folder += "/" + rest.substr(0, rest.find('.'));
    }
  }
  return {file, folder, pastFace};
}

// Every `#include "folder/..."` of the files directly in each folder of `layers`; a face
// header pc/F.hpp counts as a file of pc/F.
std::map<std::string, std::vector<Include>> readIncludes(const fs::path& root) {
  std::map<std::string, std::vector<Include>> graph;
  auto read = [&](const std::string& folder, const fs::path& path) {
    std::ifstream in(path);
    const std::string file = fs::relative(path, root).generic_string();
    std::string line;
    while (std::getline(in, line)) {
      const std::string prefix = "#include \"";
      if (line.rfind(prefix, 0) != 0) continue;
      const std::size_t end = line.find('"', prefix.size());
      const std::string name = line.substr(prefix.size(), end - prefix.size());
      if (name.find('/') == std::string::npos) continue;
      graph[folder].push_back(included(file, name));
    }
  };
  for (const auto& [folder, below] : layers) {
    if (folder.rfind("pc/", 0) == 0 && fs::exists(root / (folder + ".hpp")))
      read(folder, root / (folder + ".hpp"));
    if (!fs::is_directory(root / folder)) continue;
    // A floor's sub-folders (pc/line/web/) are the floor's; pc/line/web/page's node_modules
    // holds no C++.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      const bool inside = e.path().parent_path() == root / folder || folder.rfind("pc/", 0) == 0;
      if (inside && (ext == ".cpp" || ext == ".hpp")) read(folder, e.path());
    }
  }
  return graph;
}

// "file includes folder/" for each include of a folder that is neither its own nor below,
// and "file passes the face of folder/" for each reach into another floor's files.
std::vector<std::string> wrongIncludes(const std::map<std::string, std::vector<Include>>& graph) {
  std::vector<std::string> wrong;
  for (const auto& [folder, includes] : graph)
    for (const Include& i : includes) {
      // Inside a floor its files include one another; its face is for the floors above.
      if (i.folder == folder && !i.pastFace && folder.rfind("pc/", 0) == 0 &&
          i.file != folder + ".hpp")
        wrong.push_back(i.file + " includes its own floor's face");
      if (i.folder == folder) continue;
      if (layers.count(i.folder) == 0 || layers.at(folder).count(i.folder) == 0)
        wrong.push_back(i.file + " includes " + i.folder + "/");
      else if (i.pastFace && folder.rfind("pc/", 0) != 0)
        wrong.push_back(i.file + " passes the face of " + i.folder + "/");
    }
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

// What lies directly in pc/ besides the floors' folders: anything but a floor's face.
std::vector<std::string> strayPcFiles(const fs::path& root) {
  std::vector<std::string> stray;
  for (const fs::directory_entry& e : fs::directory_iterator(root / "pc")) {
    const std::string name = e.path().filename().string();
    if (e.is_directory() || name == "CMakeLists.txt") continue;
    const std::string floor = "pc/" + e.path().stem().string();
    const bool face = e.path().extension() == ".hpp" &&
                      std::find(pcFloors.begin(), pcFloors.end(), floor) != pcFloors.end();
    if (!face) stray.push_back("pc/" + name);
  }
  std::sort(stray.begin(), stray.end());
  return stray;
}

TEST(Layers, EachFolderIncludesOnlyItselfAndTheFoldersBelow) {
  const auto graph = readIncludes(SOURCE_DIR);
  ASSERT_EQ(graph.size(), layers.size()) << "a folder of the table has no includes or is gone";
  EXPECT_EQ(wrongIncludes(graph), std::vector<std::string>{});
  EXPECT_EQ(findCircle(graph), "");
}

TEST(Layers, ThePcLayerHoldsOnlyItsFloorsAndTheirFaces) {
  EXPECT_EQ(strayPcFiles(SOURCE_DIR), std::vector<std::string>{});
  for (const std::string& floor : pcFloors) {
    EXPECT_TRUE(fs::is_directory(fs::path(SOURCE_DIR) / floor)) << floor;
    EXPECT_TRUE(fs::exists(fs::path(SOURCE_DIR) / (floor + ".hpp"))) << floor << ".hpp";
  }
}

TEST(Layers, EverySourceFolderHasItsPlaceInTheOrder) {
  const std::set<std::string> notSystem = {"tests", "bench", "sample", "scripts"};
  for (const fs::directory_entry& e : fs::directory_iterator(SOURCE_DIR)) {
    const std::string name = e.path().filename().string();
    if (!e.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0 ||
        notSystem.count(name) != 0 || name == "pc")
      continue;
    bool sources = false;
    for (const fs::directory_entry& f : fs::directory_iterator(e.path()))
      sources = sources || f.path().extension() == ".cpp" || f.path().extension() == ".hpp";
    if (sources) {
      EXPECT_EQ(layers.count(name), 1u) << name << "/ is not in the order";
    }
  }
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "pc")) {
    if (!e.is_directory()) continue;
    const std::string floor = "pc/" + e.path().filename().string();
    EXPECT_EQ(layers.count(floor), 1u) << floor << "/ is not in the order";
  }
}

// The checks themselves, on a small tree of their own.
class ScratchTree : public ::testing::Test {
 protected:
  void write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  support::ScratchFolder scratch_{"layers_test"};
  fs::path root_ = scratch_.path();
};

// terminal/ reaching up into door/ makes a circle.
TEST_F(ScratchTree, AnUpwardIncludeAndItsCircleAreFound) {
  write("door/chat.cpp", "#include \"door/chat.hpp\"\n#include \"terminal/output.hpp\"\n");
  write("terminal/output.cpp", "#include <string>\n#include \"comm/com_port.hpp\"\n");
  auto graph = readIncludes(root_);
  EXPECT_EQ(wrongIncludes(graph), std::vector<std::string>{});
  EXPECT_EQ(findCircle(graph), "");

  write("terminal/key_input.cpp", "#include \"door/sysop_keys.hpp\"\n");
  graph = readIncludes(root_);
  EXPECT_EQ(wrongIncludes(graph),
            std::vector<std::string>{"terminal/key_input.cpp includes door/"});
  const std::string circle = findCircle(graph);
  EXPECT_TRUE(circle == "door -> terminal -> door" || circle == "terminal -> door -> terminal")
      << circle;
}

// The system reaches a floor through its face only; a floor reaches the floors below it,
// their inner files included; up a floor (through its face or not) is wrong for both.
TEST_F(ScratchTree, PcFloorsAreReachedDownwardsAndTheSystemThroughFaces) {
  write("pc/hw.hpp", "#include \"pc/hw/cpu.hpp\"\n");
  write("pc/hw/cpu.cpp", "#include \"pc/hw/cpu.hpp\"\n");
  write("pc/line/line.cpp", "#include \"pc/line/line.hpp\"\n#include \"pc/hw/delivery.hpp\"\n");
  write("pc/line/web/server.cpp", "#include \"pc/line/line.hpp\"\n#include \"pc/hw.hpp\"\n");
  write("pc/run.hpp", "#include \"pc/run/machine.hpp\"\n");
  write("door/chat.cpp", "#include \"pc/console.hpp\"\n");
  auto graph = readIncludes(root_);
  EXPECT_EQ(wrongIncludes(graph), std::vector<std::string>{});
  EXPECT_EQ(strayPcFiles(root_), std::vector<std::string>{});

  write("pc/hw/idle.cpp", "#include \"pc/console.hpp\"\n");
  write("pc/line/web/page.cpp", "#include \"pc/dev/uart8250.hpp\"\n");
  write("pc/console/speaker.cpp", "#include \"pc/hw/idle.hpp\"\n");
  write("pc/dos/files.cpp", "#include \"pc/run/report.hpp\"\n");
  write("door/startup.cpp", "#include \"pc/hw/cpu.hpp\"\n");
  write("pc/stray.cpp", "\n");
  write("pc/run/machine.cpp", "#include \"pc/run.hpp\"\n");
  graph = readIncludes(root_);
  EXPECT_EQ(wrongIncludes(graph), (std::vector<std::string>{
                                      "door/startup.cpp passes the face of pc/hw/",
                                      "pc/dos/files.cpp includes pc/run/",
                                      "pc/hw/idle.cpp includes pc/console/",
                                      "pc/line/web/page.cpp includes pc/dev/",
                                      "pc/run/machine.cpp includes its own floor's face",
                                  }));
  const std::string circle = findCircle(graph);
  EXPECT_TRUE(circle == "pc/console -> pc/hw -> pc/console" ||
              circle == "pc/hw -> pc/console -> pc/hw")
      << circle;
  EXPECT_EQ(strayPcFiles(root_), std::vector<std::string>{"pc/stray.cpp"});
}

}  // namespace
