/*
 * Finds LORD's module list, reads it whole into memory and cuts it at the first Ctrl-Z. The path
 * from findModuleList is the one readModuleList opens; the DOS name goes along for messages.
 * Failures end the program through checkIo, so callers get no error value to test.
 */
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

std::string readModuleList(const std::string& list, const std::string& fileName) {
  pc::dos::File file;
  if (const std::uint16_t err = file.open(list, pc::dos::File::Mode::Read))
    checkIo(err, fileName, pc::dos::refusedAsNoFile(list) ? "is not a file" : "");
  std::uint64_t bytes = 0;
  bool regular = false;
  checkIo(file.size(bytes, regular), fileName);
  if (!regular) checkIo(pc::dos::doserr::AccessDenied, fileName, "is not a file");
  checkListSize(bytes, fileName);
  std::string contents;
  contents.reserve(static_cast<std::size_t>(bytes));
  char block[4096];
  for (;;) {
    std::size_t got = 0;
    checkIo(file.read(block, sizeof block, got), fileName);
    // An empty read ends the loop, not the size asked for earlier, which only reserves memory.
    if (got == 0) break;
    contents.append(block, got);
    checkListSize(contents.size(), fileName);  // grown since it was opened
  }
  checkIo(file.close(), fileName);
  return contents;
}

void checkListSize(std::uint64_t bytes, const std::string& fileName) {
  if (bytes > MaxListBytes)
    checkIo(pc::dos::doserr::NotEnoughMemory, fileName, "is larger than 1 MiB");
}

ListParts splitAtEndMark(const std::string& bytes) {
  const std::size_t mark = bytes.find('\x1A');
  if (mark == std::string::npos) return {bytes, ""};
  // The mark itself goes into rest: A, Ctrl-Z, B gives text A and rest Ctrl-Z, B.
  return {bytes.substr(0, mark), bytes.substr(mark)};
}

}  // namespace install
