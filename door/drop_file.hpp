#pragma once
// The host's per-node drop file INFO.<node>: fourteen DOS text lines describing the call.
#include <cstdint>
#include <string>

struct DropInfo {
  std::uint16_t recordNumber = 0;  // 1: the player's record in PLAYER.DAT
  std::uint8_t graphicsMode = 0;   // 2: 1 plain text, 2 ANSI, 3 ANSI on the console too
  bool ripFlag = false;            // 3: "RIP YES"
  bool fairyFlag = false;          // 4: "FAIRY YES"
  std::uint16_t minutesLeft = 0;   // 5: written back at shutdown
  std::string line6Text;           // 6
  std::string nameFirst;           // 7
  std::string nameLast;            // 8
  std::uint8_t commPort = 0;       // 9: 0 local, 1..8 COM1..COM8
  std::int32_t connectSpeed = 0;   // 10
  std::int32_t line11Number = 0;   // 11
  bool useFossil = false;          // 12: "FOSSIL", else "INTERNAL"
  std::string hostLine13;          // 13: the host's, carried through
  bool cleanMode = false;          // 14: "CLEAN MODE ON"
};

// Reads the file named by the session's drop file name into session.dropInfo and answers line 5,
// the minutes the caller has (its minutesLeft is only filled at shutdown). A file
// that cannot be read ends the program with the not-found message.
std::uint16_t readDropFile();

// Writes session.dropInfo as INFO.<node> into the current folder, replacing the file whole. A
// failure shows the same message as a failed read (the old file stays as it was) and
// answers false; the shutdown then goes on.
bool writeDropFile();

// The fourteen lines of a drop file, as read and as written back.
void parseDropLines(const std::string (&lines)[14], DropInfo& info, std::uint16_t& minutes);
void formatDropLines(const DropInfo& info, std::string (&lines)[14]);
