/*
 * Builds, reads and compares the player and drop files that tests place in a scratch LORD folder.
 * Player files are handled as whole byte strings: makePlayerFile lays out fixed-size records, the
 * field readers decode them at the same offsets, and the two comparison functions split a before
 * and after pair into the bytes of one record and everything else. Drop files go from fields to CR
 * LF text and back to lines. Records are counted from 0 throughout.
 */
#include "support/lord_folder.hpp"

#include <chrono>
#include <fstream>
#include <iterator>

namespace support {

namespace {

// Lowest byte first: 0x1234 in two bytes is stored as 34 12. Writes are not bounds-checked, so the
// file must already reach at + bytes.
void putLe(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getLe(const std::string& file, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    // The unsigned char step stops a byte of 0x80 or more from being sign-extended over the higher
    // bytes. A file that is too short makes at() throw.
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(file.at(at + i))) << (8 * i);
  }
  return v;
}

}  // namespace

std::string makePlayerFile(const std::vector<Player>& players) {
  std::string file(players.size() * kRecordSize, '\0');
  for (std::size_t r = 0; r < players.size(); ++r) {
    const std::size_t base = r * kRecordSize;
    for (std::size_t i = 0; i < kRecordSize; ++i) {
      // Filler that differs between neighbouring bytes and records, so a shifted or misplaced
      // write shows up: record 1, byte 2 gets 37 + 22 + 1 = 60. The known fields then overwrite
      // their places.
      file[base + i] = static_cast<char>((r * 37 + i * 11 + 1) & 0xFF);
    }
    putLe(file, base + kGold, static_cast<std::uint32_t>(players[r].gold), 4);
    putLe(file, base + kChildren, static_cast<std::uint16_t>(players[r].children), 2);
    file[base + kState155] = static_cast<char>(players[r].state155);
    file[base + kState170] = static_cast<char>(players[r].state170);
  }
  return file;
}

std::int32_t goldOf(const std::string& file, std::size_t record) {
  return static_cast<std::int32_t>(getLe(file, record * kRecordSize + kGold, 4));
}

std::int16_t childrenOf(const std::string& file, std::size_t record) {
  // Narrowing to 16 bits restores the sign: FF FF reads as -1.
  return static_cast<std::int16_t>(getLe(file, record * kRecordSize + kChildren, 2));
}

std::uint8_t byteOf(const std::string& file, std::size_t record, std::size_t offset) {
  return static_cast<std::uint8_t>(file.at(record * kRecordSize + offset));
}

std::vector<std::size_t> changedBytes(const std::string& before, const std::string& after,
                                      std::size_t record) {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    const std::size_t at = record * kRecordSize + i;
    // An offset beyond the end of either file counts as changed, so a truncated record is reported
    // rather than read out of range.
    if (at >= before.size() || at >= after.size() || before[at] != after[at]) {
      changed.push_back(i);
    }
  }
  return changed;
}

bool othersUnchanged(const std::string& before, const std::string& after, std::size_t record) {
  // Equal sizes also keep the index into the second file in range below.
  if (before.size() != after.size()) return false;
  for (std::size_t at = 0; at < before.size(); ++at) {
    if (at / kRecordSize == record) continue;
    if (before[at] != after[at]) return false;
  }
  return true;
}

std::string DropFile::text() const {
  std::string t;
  for (const std::string* l : {&record, &graphics, &rip, &fairy, &minutes, &line6, &first, &last,
                               &port, &speed, &line11, &driver, &line13, &clean}) {
    t += *l + "\r\n";
  }
  return t;
}

// A final CR LF adds no empty line, but text after the last one is kept: "a\r\nb" gives a and b,
// "a\r\n" only a.
std::vector<std::string> dropLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(file.substr(start));
      break;
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

LordFolder::LordFolder() { std::filesystem::create_directory(lord()); }

void LordFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(lord() / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string LordFolder::read(const std::string& name) const { return readBytes(lord() / name); }

bool LordFolder::exists(const std::string& name) const {
  return std::filesystem::exists(lord() / name);
}

void LordFolder::remove(const std::string& name) const { std::filesystem::remove(lord() / name); }

// Sets the time back 30 days; the list file must exist, or last_write_time throws.
void LordFolder::ageList() const {
  std::filesystem::last_write_time(
      list(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
}

std::filesystem::file_time_type LordFolder::listTime() const {
  return std::filesystem::last_write_time(list());
}

// A file that cannot be opened reads as empty, so use exists to tell the two apart.
std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace support
