/*
 * Creates a uniquely named temporary directory with an empty LORD folder in it, and deletes the
 * whole tree on destruction. The list is not created until writeList is called. Lists are read and
 * written in binary, so line ends and control characters reach the tests unchanged.
 */
#include "install/lord_folder.hpp"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace insttest {

LordFolder::LordFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quilinst-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern names the real directory only after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  drive_ = pattern;
  std::filesystem::create_directory(lord());
}

LordFolder::~LordFolder() {
  // With an error_code a failed removal does not throw, which in a destructor would end the test
  // program.
  std::error_code ignored;
  std::filesystem::remove_all(drive_, ignored);
}

void LordFolder::writeList(const std::string& bytes) const {
  std::ofstream(list(), std::ios::binary) << bytes;
}

std::string LordFolder::readList() const { return readBytes(list()); }

void LordFolder::ageList() const {
  std::filesystem::last_write_time(list(), std::filesystem::file_time_type::clock::now() -
                                               std::chrono::hours(24 * 30));
}

std::filesystem::file_time_type LordFolder::listTime() const {
  return std::filesystem::last_write_time(list());
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace insttest
