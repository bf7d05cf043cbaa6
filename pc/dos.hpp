#pragma once
// DOS as a program sees it: the command line, the exit chain, halting with an exit code,
// and files by DOS names with DOS error numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// ---- command line ----
int paramCount();                 // parameters after the program name
std::string paramStr(int index);  // 1-based; 0 is the program's name; out of range: ""

// ---- exit chain and halt ----
// The exit chain works like a DOS runtime's: `exitProc()` holds the procedure to run at
// the next halt. Halt takes it, empties the variable and calls it; the procedure may put
// the one it replaced back (or another) and the chain goes on until the variable stays
// empty. A halt inside an exit procedure sets the new exit code and goes on with the rest
// of the chain.
using ExitProc = void (*)();
ExitProc& exitProc();
int exitCode();  // the code the current halt will end with

// Thrown by halt(); caught only by the program runner (pc::runProgram), which runs the
// exit chain. Never catch it elsewhere.
struct Halt {
  int code;
};
[[noreturn]] void halt(int code);

// ---- the host's requests: stop (SIGTERM, SIGINT) and hang up (SIGHUP) ----
// Work that must not be cut short holds them: while a SignalHold lives, such a request
// waits, and is acted on at the first delivery point after the last hold has ended.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

// ---- DOS error numbers ----
namespace doserr {
constexpr std::uint16_t FileNotFound = 2;
constexpr std::uint16_t PathNotFound = 3;
constexpr std::uint16_t TooManyOpenFiles = 4;
constexpr std::uint16_t AccessDenied = 5;
constexpr std::uint16_t InvalidHandle = 6;
constexpr std::uint16_t InvalidDrive = 15;
constexpr std::uint16_t DiskReadError = 100;   // read past the end of the file
constexpr std::uint16_t DiskWriteError = 101;  // disk full
constexpr std::uint16_t FileNotOpen = 103;
}  // namespace doserr
// A one-line description ("File not found"), for the console messages of I/O failures.
std::string dosErrorText(std::uint16_t code);

// Maps a DOS name to a host path: drive letters through DOORPC_DRIVE_x, backslashes as
// separators, each component matched without regard to case (the first match in
// directory order); a name without a drive letter is a host path relative to the current
// folder. On success returns 0 and the path (the last component as given when it does
// not exist yet); otherwise the DOS error (3 for an unmapped drive or a missing folder).
std::uint16_t hostPath(std::string_view dosName, std::string& out);
// The name a DOS program knows a typed path by: a name with a drive letter as it is; a
// host path as the letter of the DOORPC_DRIVE_x folder that holds it (the closest one)
// and the rest with backslashes ("/srv/bbs/LORD" under C = /srv/bbs is "C:\LORD").
// False with a line for the sysop, naming the setting, when no mapped drive holds it.
bool dosNameOf(std::string_view name, std::string& dosName, std::string& why);

// A file opened for one access, DOS style. Every operation returns 0 or a DOS error
// number; an operation on a file that is not open returns 103.
//
// A file opened by replace() or replaceAppend() is written whole or not at all: the bytes
// go to a new file beside the old one, and close() flushes it and puts it in the old
// one's place in one step, so the name shows the old contents or the new, never a mix.
// The name is replaced as found, whatever its case, keeping the old file's permission
// bits; a symbolic link stays, and the file it leads to is replaced. A name that is no
// regular file (a device, a FIFO, a terminal) is written in place instead. A replacement
// dropped without close(), or whose close() fails, leaves the old file as it was and
// removes the new one.
class File {
 public:
  enum class Mode { Read, Write, ReadWrite };
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes a file still open, ignoring the result

  std::uint16_t open(std::string_view dosName, Mode mode);  // existing file only
  std::uint16_t create(std::string_view dosName);           // created or truncated
  std::uint16_t append(std::string_view dosName);           // existing file, at its end
  std::uint16_t replace(std::string_view dosName);          // starts empty
  std::uint16_t replaceAppend(std::string_view dosName);    // existing file; starts as
                                                            // its copy, at the end
  std::uint16_t seek(std::uint32_t position);
  // Exactly n bytes or error 100 (read past the end).
  std::uint16_t readExact(void* buffer, std::size_t n);
  // Exactly n bytes or error 101 (disk full).
  std::uint16_t write(const void* buffer, std::size_t n);
  // A DOS text line: up to CR LF (or a lone LF), without the line end. At the end of the
  // file returns 0 with eof set and an empty line. Any length.
  std::uint16_t readLine(std::string& line, bool& eof);
  std::uint16_t writeLine(std::string_view text);  // text + CR LF
  // Ends the file where it stands, as DOS does on a write of no bytes.
  std::uint16_t truncate();
  std::uint16_t close();  // a replacement takes the old file's place here
  bool isOpen() const { return fd_ >= 0; }

 private:
  std::uint16_t openReplacement(std::string_view dosName, bool keepContents);
  void reset();

  int fd_ = -1;
  std::string newPath_;  // a replacement's new file, renamed to target_ at close
  std::string target_;
  std::string pending_;  // bytes read ahead by readLine
  std::size_t pendingPos_ = 0;
  bool atEnd_ = false;
};

}  // namespace pc
