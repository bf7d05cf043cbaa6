#pragma once
// Failing disks for the tests that need them, made only inside the test's own folder:
// a small tmpfs that can be filled up, and a file made read-only even for root. Both need
// root for their mounts; without it they say why, and the test skips with that message.
#include <filesystem>
#include <string>

namespace support {

class Tmpfs {
 public:
  // `at`: an empty folder; a read-only tmpfs takes no file at all.
  Tmpfs(const std::filesystem::path& at, std::size_t bytes, bool readOnly = false);
  ~Tmpfs();  // unmounts
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  void fill() const;  // a file named "filler" takes every free byte

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string why_;
};

// Bind-mounted read-only over itself as root; otherwise its write bits are taken away,
// which stops anyone but root. The file is as it was afterwards.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& file);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool ready() const { return bound_ || chmodded_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path file_;
  bool bound_ = false, chmodded_ = false;
  std::filesystem::perms before_{};
  std::string why_;
};

}  // namespace support
