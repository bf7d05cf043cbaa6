#pragma once
// LORD's side of a run: a scratch drive C: with a LORD folder holding PLAYER.DAT, the
// drop file INFO.<node> and 3RDPARTY.DAT, as LORD leaves them when a player picks the
// Quillery or the sysop installs it; for a program run with DOORPC_DRIVE_C set to it.
// Removed with everything in it at the end of the test.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

namespace support {

constexpr std::size_t kRecordSize = 236;
constexpr std::size_t kGold = 109;
constexpr std::size_t kState155 = 155;
constexpr std::size_t kState170 = 170;
constexpr std::size_t kChildren = 210;

// A player's record. Every byte the module must carry through holds a pattern, so that
// any stray write shows.
struct Player {
  std::int32_t gold = 0;
  std::int16_t children = 0;
  std::uint8_t state155 = 0x5A;
  std::uint8_t state170 = 0xA5;
};

std::string makePlayerFile(const std::vector<Player>& players);
std::int32_t goldOf(const std::string& file, std::size_t record);
std::int16_t childrenOf(const std::string& file, std::size_t record);
std::uint8_t byteOf(const std::string& file, std::size_t record, std::size_t offset);
// The offsets within `record` at which the two files differ; empty when they are the same
// length and only that record is compared.
std::vector<std::size_t> changedBytes(const std::string& before, const std::string& after,
                                      std::size_t record);
// True when every record other than `record` is the same in both files.
bool othersUnchanged(const std::string& before, const std::string& after, std::size_t record);

// The fourteen lines of INFO.<node>.
struct DropFile {
  std::string record = "1";
  std::string graphics = "3";
  std::string rip = "RIP NO";
  std::string fairy = "FAIRY NO";
  std::string minutes = "30";
  std::string line6 = "1";
  std::string first = "Lady";
  std::string last = "Ink";
  std::string port = "1";
  std::string speed = "19200";
  std::string line11 = "0";
  std::string driver = "FOSSIL";
  std::string line13 = "0";
  std::string clean = "CLEAN MODE OFF";
  std::string text() const;
};
std::vector<std::string> dropLines(const std::string& file);  // split at CR LF

class LordFolder {
 public:
  LordFolder();

  const std::filesystem::path& drive() const { return drive_.path(); }
  std::filesystem::path lord() const { return drive_ / "LORD"; }

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void remove(const std::string& name) const;

  // LORD's list of modules, 3RDPARTY.DAT.
  std::filesystem::path list() const { return lord() / "3RDPARTY.DAT"; }
  void writeList(const std::string& bytes) const { write("3RDPARTY.DAT", bytes); }
  std::string readList() const { return read("3RDPARTY.DAT"); }
  // Sets the list's modification time well into the past, so a rewrite shows.
  void ageList() const;
  std::filesystem::file_time_type listTime() const;

 private:
  ScratchFolder drive_{"quilry-lord"};
};

std::string readBytes(const std::filesystem::path& file);  // "" when it cannot be read

}  // namespace support
