#pragma once
// The machine's side of pc/report.hpp: what the program said, turned into the sysop's
// line on standard error and the DOORPC_LOG line (not for the system's code).
#include <string>
#include <string_view>

#include "pc/config.hpp"
#include "pc/run/report.hpp"

namespace pc::detail {

void resetReport();

// One line for the sysop about a setting that likely caused the ending; "" when none.
std::string settingHint(const Settings& s);

// The error line the program reported, as UTF-8; "" when none.
std::string errorLine();
// The file the program could not write back, its host path and why; "" when none.
std::string notWrittenLine();

// How the run ended, as the log says it: the exit code where it tells more than the
// program's word (an I/O error, a refused setting, a run-time error).
std::string endingText(int exitCode);
// The run's line: when, program, node, player, ending, minutes left, tab-separated, "-"
// where not known, ending in a line feed.
std::string logLine(std::string_view when, std::string_view program, int exitCode);

// DOORPC_LOG: opened for appending at start (false with a message when it cannot be);
// the run's line is appended at the end.
bool openRunLog(const std::string& path, std::string& error);
void appendRunLog(std::string_view program, int exitCode);
void closeRunLog();


}  // namespace pc::detail
