/*
 * Prepares what an exec-style call needs to start a child: childEnvironment builds owned strings,
 * and pointers exposes their buffers as a null-terminated array.
 */
#include "support/child_process.hpp"

#include <unistd.h>

namespace childproc {

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("DOORPC_", 0) == 0) continue;
    // An inherited entry gives way to the one in env, which is appended below, so the name does
    // not appear twice.
    if (env.count(entry.substr(0, entry.find('='))) != 0) continue;
    result.push_back(entry);
  }
  for (const auto& [name, value] : env) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace childproc
