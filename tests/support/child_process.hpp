#pragma once
// What a test needs to start a program as a sysop's shell would.
#include <map>
#include <string>
#include <vector>

namespace childproc {

// This process's environment without any DOORPC_* setting of ours, with `env` on top.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& env);
// The argv/envp form of `strings`, which must outlive it.
std::vector<char*> pointers(std::vector<std::string>& strings);
void closeFd(int& fd);  // closes it if open and marks it closed

}  // namespace childproc
