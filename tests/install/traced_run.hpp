#pragma once
// QUILINST under strace on a scratch LORD folder: its keys from a file there and no
// console, so the only writes it makes are those to the list.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/lord_folder.hpp"
#include "support/process.hpp"
#include "support/strace.hpp"

namespace insttest {

// The keys the sysop types, as the file "keys" in the folder's drive.
inline const std::string InstallKeys = "I\nC:\\LORD\nC:\\LORD\\QUIL\n";
inline const std::string UninstallKeys = "U\nC:\\LORD\n \n";

// The environment of such a run; writes `keys` to their file.
inline std::map<std::string, std::string> tracedEnv(const support::LordFolder& folder,
                                                    const std::string& keys) {
  const std::filesystem::path file = folder.drive() / "keys";
  std::ofstream(file, std::ios::binary) << keys;
  return {{"DOORPC_CONSOLE", "none"},
          {"DOORPC_KEYS", file.string()},
          {"DOORPC_DRIVE_C", folder.drive().string()},
          {"ASAN_OPTIONS", support::asanOptionsUnderTrace()}};
}

// Runs it to its end, with strace's arguments `straceArgs` before the program.
inline support::RunResult runTraced(const support::LordFolder& folder, const std::string& keys,
                                    std::vector<std::string> straceArgs) {
  straceArgs.push_back(support::quilinstProgram());
  return support::spawnProgram(support::stracePath(), straceArgs, tracedEnv(folder, keys), "");
}

}  // namespace insttest
