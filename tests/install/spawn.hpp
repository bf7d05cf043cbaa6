#pragma once
// Runs a program the way a sysop's shell would: its own environment (no DOORPC_* setting
// of ours leaks in), bytes on standard input, standard output and error captured. A run
// that outlives its time limit is killed and reported, so a hang fails a test instead of
// blocking it.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace insttest {

struct RunResult {
  int exitCode = -1;  // -1 when killed by a signal
  bool timedOut = false;
  std::string out;
  std::string err;
};

RunResult spawnProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env,
                       const std::string& input,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace insttest
