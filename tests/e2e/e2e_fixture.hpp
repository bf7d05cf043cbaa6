#pragma once
// One call to the Quillery: a LORD folder with several players, the drop file for node 1
// and QUILRY started in that folder with the caller on COM1 through the driver the drop
// file names.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/visit.hpp"

namespace e2e {
using namespace support;
using namespace support::visit;

// The players in every test's PLAYER.DAT; the drop file picks one by record number.
enum Record : std::size_t {
  kRich = 0,      // 3000000 gold, 5 children
  kExact = 1,     // exactly 500000 gold, no children
  kPoor = 2,      // 499999 gold, 2 children
  kNegative = 3,  // -5 gold, -1 children
  kLast = 4,      // 1000 gold, 1 child
};

inline std::vector<Player> samplePlayers() {
  return {{3000000, 5}, {500000, 0}, {499999, 2}, {-5, -1}, {1000, 1}};
}

// The fields of a DOORPC_LOG line, and the lines of a log.
inline std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}
inline std::vector<std::string> logLines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class Call {
 public:
  Call() : players_(makePlayerFile(samplePlayers())) {
    folder.write("PLAYER.DAT", players_);
    folder.write("3RDPARTY.DAT", "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n");
  }

  // Starts QUILRY for node `node` with `drop` as INFO.<node>.
  DoorProcess& start(const std::map<std::string, std::string>& extraEnv = {},
                     std::vector<std::string> args = {"1", "C:\\LORD"}) {
    if (writeDrop) folder.write("INFO.1", drop.text());
    std::map<std::string, std::string> env{
        {"DOORPC_DRIVE_C", folder.drive().string()},
        {"DOORPC_CONSOLE", "stream"},
        {"DOORPC_CLOCK", ",x10"},
        {"DOORPC_FOSSIL", drop.driver == "FOSSIL" ? "on" : "off"},
    };
    // Port 0 is a local call: no COM port to wire the caller to.
    const std::string com = wiredCom.empty() ? drop.port : wiredCom;
    if (com != "0") env["DOORPC_COM" + com] = "fd:3";
    for (const auto& [k, v] : extraEnv) env[k] = v;
    DoorOptions options;
    options.wrapper = wrapper;
    options.args = std::move(args);
    options.env = env;
    options.cwd = cwd.empty() ? folder.lord() : cwd;
    options.stdinBytes = consoleKeys;
    door = std::make_unique<DoorProcess>(options);
    return *door;
  }

  const std::string& playersBefore() const { return players_; }
  std::string playersAfter() const { return folder.read("PLAYER.DAT"); }

  LordFolder folder;
  DropFile drop;
  bool writeDrop = true;
  std::filesystem::path cwd;  // empty: the LORD folder
  std::string consoleKeys;    // on standard input
  std::string wiredCom;       // the COM number the caller is wired to; empty: line 9's
  // A program QUILRY is started through, with its arguments before QUILRY's path (setpriv
  // for another user); empty: QUILRY itself.
  std::vector<std::string> wrapper;
  std::map<std::string, std::string> extraEnv;  // settings a test case adds
  std::unique_ptr<DoorProcess> door;

 private:
  std::string players_;
};

}  // namespace e2e
