/*
 * Makes writes fail on purpose, by mounting a size-limited tmpfs or by making one file read-only,
 * and undoes that on destruction. A constructor that cannot do its work does not throw for a
 * failed mount: it leaves the reason in why_ and its flag false. The destructors go by those
 * flags, so they undo only what was really done.
 */
#include "support/tmpfs.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace support {

Tmpfs::Tmpfs(const std::filesystem::path& at, std::size_t bytes, bool readOnly) : at_(at) {
  if (::geteuid() != 0) {
    why_ = "not root: no tmpfs can be mounted for a full disk";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

Tmpfs::~Tmpfs() {
  // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open, where a
  // plain unmount would fail as busy.
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

void Tmpfs::fill() const {
  const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last part page too.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& file) : file_(file) {
  if (::geteuid() == 0) {
    if (::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why_ = std::string("cannot bind-mount: ") + std::strerror(errno);
      return;
    }
    // Linux ignores the read-only flag when a bind mount is first made, so it takes this second
    // call, a remount of the bind.
    if (::mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      why_ = std::string("cannot make a bind mount read-only: ") + std::strerror(errno);
      ::umount2(file.c_str(), MNT_DETACH);
      return;
    }
    bound_ = true;
    return;
  }
  // The old permissions have to be read before the write bits go, as the destructor puts exactly
  // these back.
  before_ = std::filesystem::status(file).permissions();
  std::filesystem::permissions(file,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  chmodded_ = true;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (bound_) ::umount2(file_.c_str(), MNT_DETACH);
  if (chmodded_) std::filesystem::permissions(file_, before_);
}

}  // namespace support
