// PLAYER.DAT access: each access opens the file, moves exactly one record and closes it.
#include "module/player_record.hpp"

#include <cstdint>
#include <string>

#include "door/drop_file.hpp"
#include "door/session.hpp"
#include "pc/console.hpp"
#include "pc/dos.hpp"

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

[[noreturn]] void ioFailure(std::uint16_t error) {
  pc::console::writeLine("I/O error " + std::to_string(error) + " (" + pc::dosErrorText(error) +
                         ") on " + playerFileName);
  pc::halt(error);
}

void check(std::uint16_t error) {
  if (error != 0) ioFailure(error);
}

std::uint32_t recordPosition() {
  return static_cast<std::uint32_t>(dropInfo.recordNumber) * PlayerRecord::size;
}

}  // namespace

void readPlayerRecord() {
  pc::File f;
  check(f.open(playerFileName, pc::File::Mode::Read));
  check(f.seek(recordPosition()));
  check(f.readExact(playerRecord.bytes.data(), PlayerRecord::size));
  check(f.close());
  recordLoaded = true;
}

void writePlayerRecord() {
  pc::File f;
  check(f.open(playerFileName, pc::File::Mode::ReadWrite));
  check(f.seek(recordPosition()));
  check(f.write(playerRecord.bytes.data(), PlayerRecord::size));
  check(f.close());
}

void forcedExitSave() {
  if (!recordLoaded) readPlayerRecord();
  playerRecord.setState170(0);
  playerRecord.setState155(0);
  writePlayerRecord();
}
