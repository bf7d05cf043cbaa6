/*
 * Creates a uniquely named folder on construction and deletes its tree on destruction.
 */
#include "support/scratch_folder.hpp"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace support {

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in templ itself, so templ then holds the real name.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp " + templ);
  path_ = templ;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace support
