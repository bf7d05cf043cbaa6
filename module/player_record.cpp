// PLAYER.DAT access: each access opens the file, moves exactly one record and closes it.
#include "module/player_record.hpp"

#include <cstdint>
#include <string>

#include "door/drop_file.hpp"
#include "door/session.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"
#include "pc/run.hpp"

std::int32_t PlayerRecord::gold() const {
  const std::uint32_t v = static_cast<std::uint32_t>(bytes[goldOffset]) |
                          static_cast<std::uint32_t>(bytes[goldOffset + 1]) << 8 |
                          static_cast<std::uint32_t>(bytes[goldOffset + 2]) << 16 |
                          static_cast<std::uint32_t>(bytes[goldOffset + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

void PlayerRecord::setGold(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes[goldOffset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int16_t PlayerRecord::children() const {
  const auto v = static_cast<std::uint16_t>(bytes[childrenOffset] | bytes[childrenOffset + 1] << 8);
  return static_cast<std::int16_t>(v);
}

void PlayerRecord::setChildren(std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  bytes[childrenOffset] = static_cast<std::uint8_t>(u);
  bytes[childrenOffset + 1] = static_cast<std::uint8_t>(u >> 8);
}

namespace {

std::uint32_t recordPosition() {
  return static_cast<std::uint32_t>(callLink.dropInfo.recordNumber) * PlayerRecord::size;
}

// One access; its first failure, or 0. Opened for reading and writing either way, as a
// DOS program opens a file of records: a file it may not write stops it at the read,
// before the first screen, not after a purchase it cannot save.
std::uint16_t accessRecord(bool writing) {
  pc::dos::File f;
  std::uint16_t err = f.open(session.playerFileName, pc::dos::File::Mode::ReadWrite);
  if (err == 0) err = f.seek(recordPosition());
  // The record's bytes held on the disk first (a sparse file may have none there), so a
  // full disk fails before any byte of the record changes.
  if (err == 0 && writing) err = f.reserve(recordPosition(), PlayerRecord::size);
  if (err == 0)
    err = writing ? f.write(playerFile.playerRecord.bytes.data(), PlayerRecord::size)
                  : f.readExact(playerFile.playerRecord.bytes.data(), PlayerRecord::size);
  if (err == 0) err = f.close();
  if (err == 0 && writing) {
    playerFile.lastSaved = playerFile.playerRecord;
    playerFile.saved = true;
  }
  return err;
}

// Shown once: after a failure the record is not tried again, so the shutdown leaves the
// file alone.
std::string failureLine(std::uint16_t error) {
  return "I/O error " + std::to_string(error) + " (" + pc::dos::dosErrorText(error) + ") on " +
         session.playerFileName;
}

void reportFailure(std::uint16_t error) {
  playerFile.recordLoaded = false;
  const std::string line = failureLine(error);
  pc::console::writeLine(line);
  pc::run::report::errorLine(line);
  pc::run::report::ioError(session.playerFileName, error);
}

}  // namespace

void readPlayerRecord() {
  if (const std::uint16_t err = accessRecord(false)) {
    reportFailure(err);
    pc::dos::halt(err);
  }
  playerFile.recordLoaded = true;
}

std::uint16_t savePlayerRecord() {
  const std::uint16_t err = accessRecord(true);
  if (err != 0) reportFailure(err);
  return err;
}

void writePlayerRecord() {
  if (const std::uint16_t err = savePlayerRecord()) pc::dos::halt(err);
}

void forcedExitSave() {
  if (!playerFile.recordLoaded) readPlayerRecord();
  playerFile.playerRecord.setState170(0);
  playerFile.playerRecord.setState155(0);
  writePlayerRecord();
}

void watchdogRecordSave() {
  forcedExitSave();
  playerFile.recordLoaded = false;  // the shutdown must not write it again
}

std::uint16_t shutdownRecordSave() {
  if (!playerFile.recordLoaded) return 0;
  const bool asSaved =
      playerFile.saved && playerFile.lastSaved.bytes == playerFile.playerRecord.bytes;
  const std::uint16_t err = accessRecord(true);
  if (err == 0) return 0;
  if (!asSaved) {
    reportFailure(err);
    return err;
  }
  playerFile.recordLoaded = false;
  pc::run::report::errorLine(failureLine(err));
  pc::run::report::savedBefore(session.playerFileName, err);
  return 0;
}
