#pragma once
// A PC program run inside the test's own process.
#include <functional>
#include <string>
#include <vector>

#include "pc/config/settings.hpp"

namespace pc::run {

// A fresh PC: vectors and handlers as at boot, empty exit chain, flag on, console cleared
// in mode 3 at 80x25 with attribute 7, no keys, fake clock stopped at `ticks` (see
// test::setTicks), no devices beyond those the settings wire. The console is not shown.
void reset(const config::Settings& s = config::Settings{});

// Runs body as a program would run (argv[0] is "PROGRAM"), catches its halt and runs
// the exit chain; returns the exit code. Does not exit the process.
int runInProcess(const std::vector<std::string>& args, const std::function<void()>& body);

}  // namespace pc::run
