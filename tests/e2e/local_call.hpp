#pragma once
// A local call for the tests of the files a run writes: keys from a file, no console.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.hpp"
#include "support/strace.hpp"

namespace e2e {

namespace fs = std::filesystem;

// A local call whose sysop declines at the door and answers the pause, keys from a file
// and no console, so the only writes are the program's file writes.
struct LocalCall {
  Call call;
  fs::path keys;

  LocalCall() {
    call.drop.record = std::to_string(kRich);
    call.drop.port = "0";
    call.drop.speed = "019200";  // written back as 19200: the rewrite shows
    keys = call.folder.drive() / "keys";
    std::ofstream(keys) << "n ";
  }
  std::map<std::string, std::string> env() const {
    return {{"DOORPC_CONSOLE", "none"}, {"DOORPC_KEYS", keys.string()}};
  }
  DoorProcess& start(DoorOptions options = {}) {
    if (call.writeDrop) call.folder.write("INFO.1", call.drop.text());
    for (const auto& [name, value] : env()) options.env[name] = value;
    options.env["DOORPC_DRIVE_C"] = call.folder.drive().string();
    options.env["DOORPC_CLOCK"] = ",x10";
    options.cwd = call.cwd.empty() ? call.folder.lord() : call.cwd;
    options.caller = false;
    if (options.args.empty()) options.args = {"1", "C:\\LORD"};
    call.door = std::make_unique<DoorProcess>(options);
    return *call.door;
  }
  // Under strace, setpriv or the like: `wrapper` is its path and arguments.
  DoorProcess& startUnder(std::vector<std::string> wrapper, DoorOptions options = {}) {
    options.wrapper = std::move(wrapper);
    if (options.wrapper.front() == support::stracePath())
      options.env["ASAN_OPTIONS"] = support::asanOptionsUnderTrace();
    return start(options);
  }
};

// strace's path before its arguments, for startUnder.
inline std::vector<std::string> underStrace(std::vector<std::string> args) {
  args.insert(args.begin(), support::stracePath());
  return args;
}

// The hidden files in a folder (a new file left behind would be one).
inline std::vector<std::string> hiddenNewFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".", 0) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace e2e
