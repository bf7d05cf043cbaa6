#pragma once
// A scratch drive C: holding a LORD folder, for a program run with DOORPC_DRIVE_C set to
// it. Removed with everything in it at the end of the test.
#include <filesystem>
#include <string>

namespace insttest {

class LordFolder {
 public:
  LordFolder();
  ~LordFolder();
  LordFolder(const LordFolder&) = delete;
  LordFolder& operator=(const LordFolder&) = delete;

  const std::filesystem::path& drive() const { return drive_; }
  std::filesystem::path lord() const { return drive_ / "LORD"; }
  std::filesystem::path list() const { return lord() / "3RDPARTY.DAT"; }

  void writeList(const std::string& bytes) const;
  std::string readList() const;
  // Sets the list's modification time well into the past, so a rewrite shows.
  void ageList() const;
  std::filesystem::file_time_type listTime() const;

 private:
  std::filesystem::path drive_;
};

std::string readBytes(const std::filesystem::path& file);

}  // namespace insttest
