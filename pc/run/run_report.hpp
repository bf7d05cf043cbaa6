#pragma once
// The machine's side of pc/report.hpp: what the program said, turned into the sysop's
// line on standard error and the DOORPC_LOG line (not for the system's code).
#include <string>
#include <string_view>
#include <vector>

#include "pc/config/settings.hpp"
#include "pc/run/report.hpp"

namespace pc::run::detail {

void resetReport();

// What the machine itself saw of the run, for the sysop's lines and the log's detail.
void noteRefusal(const std::string& message);               // a setting refused before the start
void noteRuntimeError(const std::string& message);          // "Runtime error: ..." was the ending
void noteLine(int comNumber, const std::string& value);     // the port the program opened
void noteLineNote(int comNumber, const std::string& note);  // a line's word for the log's detail
void noteCaller(const std::string& address);       // the far side's address, as it names it
void noteCallStart();                              // the caller came: the call's time starts
void noteWaitStopped(const std::string& message);  // a signal ended the wait for a caller

// The file the program could not write back, its host path and why; "" when none.
std::string notWrittenLine();
// The sysop's lines once the console is down, in order: the error line the program showed
// (with the host path of its file), a file that could not be written back, then a line on
// the likely cause of the ending, where one of the machine's settings or the command line
// is it. Empty lines left out.
std::vector<std::string> sysopLines(const config::Settings& s);

// How the run ended, as the log says it: the exit code where it tells more than the
// program's word (an I/O error, a refused setting, a run-time error).
std::string endingText(int exitCode);
// The run's line, tab-separated, "-" where not known, ending in a line feed: when,
// program, node, player, ending, minutes left, line (the COM port the program opened and
// its DOORPC_COMn value), caller (the far side's address), seconds of the call (from the
// start, or from the caller's coming where the line waited for one), detail (what failed:
// the setting refused, the file looked for, the port, the file and its DOS error).
std::string logLine(std::string_view when, std::string_view program, int exitCode,
                    const config::Settings& s);

// DOORPC_LOG: opened for appending at start (a sysop line when it cannot be, and the run
// goes on without it); the run's line is appended at the end.
void openRunLog(const std::string& path);
void appendRunLog(std::string_view program, int exitCode, const config::Settings& s);
void closeRunLog();

}  // namespace pc::run::detail
