#pragma once
// The player's record in PLAYER.DAT: 236 bytes, read and written whole at record x 236.
// Only four fields are the module's; every other byte is carried through in place.
#include <array>
#include <cstddef>
#include <cstdint>

struct PlayerRecord {
  static constexpr std::size_t size = 236;
  static constexpr std::size_t goldOffset = 109;      // 32-bit signed
  static constexpr std::size_t state155Offset = 155;  // 8 bits
  static constexpr std::size_t state170Offset = 170;  // 8 bits
  static constexpr std::size_t childrenOffset = 210;  // 16-bit signed

  std::array<std::uint8_t, size> bytes{};

  std::int32_t gold() const;
  void setGold(std::int32_t v);
  std::int16_t children() const;
  void setChildren(std::int16_t v);
  std::uint8_t state155() const { return bytes[state155Offset]; }
  void setState155(std::uint8_t v) { bytes[state155Offset] = v; }
  std::uint8_t state170() const { return bytes[state170Offset]; }
  void setState170(std::uint8_t v) { bytes[state170Offset] = v; }
};

// The module's hold on PLAYER.DAT, one record for the whole program.
struct PlayerFile {
  PlayerRecord playerRecord;
  bool recordLoaded = false;  // playerRecord holds the player's record as read
  PlayerRecord lastSaved;     // what the last write that went through put into the file
  bool saved = false;         // lastSaved holds it
};

inline PlayerFile playerFile;

// A failed open, seek, read, write or close halts with the DOS error number as exit code
// after a one-line message on the console, and clears playerFile.recordLoaded.
void readPlayerRecord();
void writePlayerRecord();
// As writePlayerRecord, but a failure (message shown, recordLoaded cleared) is answered
// as its DOS error instead of halting; 0 when written.
std::uint16_t savePlayerRecord();
// For the watchdog exits: the record (read first if need be) with both state bytes 0.
void forcedExitSave();

// The door session's record hooks. A watchdog exit: forcedExitSave, after which the
// shutdown does not write the record again. The shutdown: savePlayerRecord if the record
// was read, else 0; 0 too when only this write failed and the record as it stands was
// saved before (the sysop still hears of it).
void watchdogRecordSave();
std::uint16_t shutdownRecordSave();
