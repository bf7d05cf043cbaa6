#pragma once
// The fourteen values of the host's drop file INFO.<node> as held in memory. door/drop_file
// reads and writes the file; the record is declared here because the colour-code output
// reads graphicsMode, through the call link that holds it.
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
