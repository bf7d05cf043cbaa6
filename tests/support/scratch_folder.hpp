#pragma once
// A folder of the test's own: made under the system's temporary folder with a name no
// other run shares (`prefix` and six random characters), removed with everything in it
// when it goes.
#include <filesystem>
#include <string>

namespace support {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "quilry");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace support
