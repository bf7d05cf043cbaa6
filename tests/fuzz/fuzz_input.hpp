#pragma once
// What every fuzz target shares: reading choices off the front of the input, a check
// that ends the run as a finding, and a scratch folder for targets that work on files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Takes bytes from the front; past the end every read is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return empty() ? 0 : size_ - pos_; }
  std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  // A value in [0, n).
  int below(int n) { return byte() % n; }
  std::string bytes(std::size_t n) {
    n = n < left() ? n : left();
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string rest() { return bytes(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A broken invariant: say which, and abort so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "invariant broken: %s%s%s\n", what, detail.empty() ? "" : ": ",
               detail.c_str());
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// Printable form of bytes, for messages.
inline std::string show(std::string_view bytes) {
  std::string out;
  static const char hex[] = "0123456789abcdef";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Runs `boot` on the first call only: a target's one-time set-up of the PC.
template <class Boot>
void once(Boot&& boot) {
  static const bool done = (boot(), true);
  (void)done;
}

// The lines of a file as DOS reads text: up to LF, one CR before it dropped, the text
// ending at Ctrl-Z; nothing after the last line end is no line, but an empty file is one
// empty line.
inline std::vector<std::string> dosTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// A folder of our own under the system's temporary folder, removed when the process ends.
inline const std::filesystem::path& scratchFolder() {
  // Kept alive on the heap: the exit handler still needs it after static destructors.
  static const std::filesystem::path* folder = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "quilry-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) fail("cannot make a scratch folder", templ);
    auto* made = new std::filesystem::path(templ);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchFolder(), ec);
    });
    return made;
  }();
  return *folder;
}

}  // namespace fuzz
