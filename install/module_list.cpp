#include "install/module_list.hpp"

#include <cstdint>
#include <string>

#include "install/io_check.hpp"

namespace install {

std::string findModuleList(const std::string& fileName) {
  std::string list;
  checkIo(pc::dos::hostPath(fileName, list), fileName);
  return list;
}

void openModuleList(pc::dos::File& file, const std::string& list, const std::string& fileName) {
  checkIo(file.open(list, pc::dos::File::Mode::Read), fileName);
  std::uint64_t bytes = 0;
  bool regular = false;
  checkIo(file.size(bytes, regular), fileName);
  if (!regular) checkIo(pc::dos::doserr::AccessDenied, fileName, "is not a file");
  checkListSize(bytes, fileName);
}

void checkListSize(std::uint64_t bytes, const std::string& fileName) {
  if (bytes > MaxListBytes)
    checkIo(pc::dos::doserr::NotEnoughMemory, fileName, "is larger than 1 MiB");
}

}  // namespace install
