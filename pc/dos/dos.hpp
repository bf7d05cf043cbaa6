#pragma once
// DOS as a program sees it: the command line, the exit chain, halting with an exit code,
// and files by DOS names with DOS error numbers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pc::dos {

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

// Thrown by halt(); caught only by the program runner (pc::run::runProgram), which runs the
// exit chain. Never catch it elsewhere.
struct Halt {
  int code;
};
[[noreturn]] void halt(int code);

// ---- DOS error numbers ----
namespace doserr {
constexpr std::uint16_t FileNotFound = 2;
constexpr std::uint16_t PathNotFound = 3;
constexpr std::uint16_t TooManyOpenFiles = 4;
constexpr std::uint16_t AccessDenied = 5;
constexpr std::uint16_t InvalidHandle = 6;
constexpr std::uint16_t NotEnoughMemory = 8;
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
// Whether the last opening of a file by this name (as the program named it) was refused
// because no file stands there: a FIFO or a socket.
bool refusedAsNoFile(std::string_view name);

// The name a DOS program knows a typed path by: a name with a drive letter as it is; a
// host path as the letter of the DOORPC_DRIVE_x folder that holds it (the closest one)
// and the rest with backslashes ("/srv/bbs/LORD" under C = /srv/bbs is "C:\LORD").
// False with a line for the sysop, naming the setting, when no mapped drive holds it.
bool dosNameOf(std::string_view name, std::string& dosName, std::string& why);
// A path as a sysop types it, as a DOS program takes it: the blanks around it dropped, a
// DOS path's slashes read as backslashes ("C:/LORD" is "C:\LORD"), and a host path's
// leading "~" as the home folder.
std::string typedPath(std::string_view typed);

// A file opened for one access, DOS style. Every operation returns 0 or a DOS error
// number; an operation on a file that is not open returns 103.
//
// A file opened by replace() or replaceAppend() is written whole or not at all where that
// keeps it as it was apart from its contents: the bytes go to a new file beside the old
// one, and close() flushes it and puts it in the old one's place in one step, so the name
// shows the old contents or the new, never a mix. The name is replaced as found, whatever
// its case; a symbolic link stays, and the file it leads to is replaced; owner, group,
// mode, ACL and extended attributes stay. Where a new file could not stand so (another
// link to the file, an owner the new file cannot take, a folder that takes no new file,
// another user's file in a sticky folder) the file is written in place and flushed, and
// so is a name that is no regular file (a device, a FIFO, a terminal). A file that may
// not be written is refused (5, access denied). A replacement dropped without close(),
// or whose close() fails, leaves the old file as it was and removes the new one.
class File {
 public:
  enum class Mode { Read, Write, ReadWrite };
  File();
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
  // Up to n bytes; `got` 0 at the end of the file.
  std::uint16_t read(void* buffer, std::size_t n, std::size_t& got);
  // The file's length; `regular` false for a device, FIFO or terminal (length 0).
  std::uint16_t size(std::uint64_t& bytes, bool& regular);
  // Makes sure the disk holds the n bytes from `position` before they are written, so a
  // full disk fails here (101) and not half way through the write. A file system that
  // cannot say so ahead is not asked.
  std::uint16_t reserve(std::uint32_t position, std::uint32_t n);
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
  struct Replacing;  // the new file of replace(), replaceAppend()
  std::unique_ptr<Replacing> replacement_;
  std::string pending_;  // bytes read ahead by readLine
  std::size_t pendingPos_ = 0;
  bool atEnd_ = false;
};

}  // namespace pc::dos
