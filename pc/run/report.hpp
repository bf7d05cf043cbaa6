#pragma once
// What a program tells the machine about its run, beyond its exit code: how the run
// ended and whose call it was. The machine appends it to DOORPC_LOG, and where one of its
// own settings is the likely cause of an ending (a COM port nobody wired, a drop file on
// a drive not mapped) it says so in one line for the sysop once the console is down.
// Nothing of it reaches the caller or the console.
#include <cstdint>
#include <string_view>

namespace pc::run::report {

enum class Ending : std::uint8_t {
  None,           // nothing said: the exit code tells
  VisitDone,      // the program's work is done
  Usage,          // parameters missing: the usage text
  BadNode,        // the node parameter is not a number
  NoDropFile,     // the drop file could not be read (see fileSought)
  BadPort,        // the drop file names no port 0..8
  PortNotOpened,  // the port would not open (see portSought)
  SendFailed,     // a character could not be sent
  TimeLimit,
  CarrierLost,
  KeyboardTimeout,
  SysopKickOff,  // the sysop's F10
  Signal,        // SIGTERM or SIGINT (the machine notes it)
  InputEnded,    // the console's keys ended on a call without a line (the machine)
  WaitStopped,   // stopped while a line waited for its caller (the machine)
  Done,          // a program without a visit did its work (QUILINST)
};

// The first ending said stands. `what` is the value it is about, for the sysop's line:
// the node text of BadNode, the port number of BadPort, the driver ("FOSSIL", "UART") of
// PortNotOpened.
void ending(Ending how, std::string_view what = {});
void call(std::string_view node, std::string_view player);  // player in CP437
void minutesLeft(int minutes);
void portSought(int comNumber);             // 1..8, the port that would not open
void fileSought(std::string_view dosName);  // the file that could not be read
// A file the program's shutdown writes back could not be written (the DOS error): the
// sysop hears which and why, and the log's ending says so, whatever the exit code.
void notWritten(std::string_view dosName, std::uint16_t dosError);
// The line an error ending showed on the console (CP437). The door's shutdown clears the
// console after it, so the machine repeats it for the sysop once the console is down.
void errorLine(std::string_view line);
// The file and DOS error of an I/O error ending; the sysop's line adds the host path.
void ioError(std::string_view dosName, std::uint16_t dosError);
// A number line of the file that holds no number (CP437 text), read as `readAs`: the sysop
// hears which line, its text and what it was read as, and the log's detail says the same.
void notANumber(std::string_view dosName, int lineNumber, std::string_view text,
                std::string_view readAs);
// The shutdown's write of a record already saved as it stands failed: the record is in
// the file, so the run ends as it would have, and the sysop hears of the failed write.
void savedBefore(std::string_view dosName, std::uint16_t dosError);

}  // namespace pc::run::report
