#pragma once
// DOS's side of booting and halting (not for the system's code): the services installed
// on their vectors, the command line, the exit chain's running.
#include <string>
#include <vector>

namespace pc::dos::core {

// ---- services installed at boot (services_*.cpp) ----
void installDosServices();   // 21h
void installBiosServices();  // 10h, 11h, 14h, 15h
void installIdleServices();  // 28h, 2Fh

// ---- command line (params.cpp) ----
void setParams(std::vector<std::string> argv);  // argv[0] is the program name

// ---- exit chain (exit_chain.cpp) ----
void resetExitChain();
void setExitCode(int code);
void runExitChain();  // takes exitProc() until it stays empty; halts inside go on
bool halting();       // the exit chain is running

}  // namespace pc::dos::core
