// The drop file, read from LORD's folder and written back into the current one, through
// the PC layer's files: any file LORD could leave is read without stopping the program;
// texts come back as the lines held them (cut at 255); a number never reads as 0 unless it
// is one, so no overflow selects the first player's record or a local call; and what is
// written back reads back the same, and is written back the same again.
//
// Input: the bytes of INFO.1. The drop file is written back into the current folder, so the
// target works in a scratch folder of its own: give it corpus paths that are absolute.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "door/drop_file.hpp"
#include "door/session.hpp"
#include "fuzz_input.hpp"
#include "pc/config/settings.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/machine.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path& lordFolder() {
  static const fs::path p = fuzz::scratchFolder() / "LORD";
  return p;
}
const fs::path& currentFolder() {
  static const fs::path p = fuzz::scratchFolder() / "CWD";
  return p;
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The fourteen lines, missing ones empty, each cut at 255.
std::vector<std::string> dropLines(const std::string& bytes) {
  std::vector<std::string> lines = fuzz::dosTextLines(bytes);
  lines.resize(14);
  for (std::string& l : lines)
    if (l.size() > 255) l.resize(255);
  return lines;
}

// A decimal number as the drop file holds one: blanks, an optional sign, digits only.
// Gives the sign and the value, held at 2^40 when larger.
bool decimal(const std::string& text, bool& negative, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > (std::int64_t{1} << 40)) value = std::int64_t{1} << 40;
  }
  return true;
}

// A number beyond the field's range reads as its largest value; a positive one in range
// as itself. (What a negative number beyond 32 bits reads as is left open here.)
template <class T>
void checkNumber(const std::string& text, std::int64_t got, const char* field) {
  bool negative = false;
  std::int64_t v = 0;
  if (!decimal(text, negative, v) || v == 0) return;
  constexpr std::int64_t max = std::numeric_limits<T>::max();
  constexpr std::int64_t min = std::numeric_limits<T>::min();
  std::int64_t want = 0;
  if (!negative) {
    want = v > max ? max : v;
  } else if (min == 0) {
    want = max;  // a negative number is beyond an unsigned field
  } else if (v <= -min) {
    want = -v;
  } else {
    return;
  }
  if (got != want)
    fuzz::fail(field, "\"" + fuzz::show(text) + "\" read as " + std::to_string(got) + ", want " +
                          std::to_string(want));
}

struct Read {
  bool done = false;
  std::uint16_t minutes = 0;
  DropInfo info;
};

Read readFrom(const std::string& dosName) {
  Read r;
  session.dropFileName = dosName;
  pc::run::runInProcess({}, [&r] {
    r.minutes = readDropFile();
    r.info = callLink.dropInfo;
    r.done = true;
  });
  return r;
}

void writeBack(const DropInfo& info, std::uint16_t minutes) {
  callLink.dropInfo = info;
  callLink.dropInfo.minutesLeft = minutes;
  bool done = false;
  pc::run::runInProcess({}, [&done] {
    writeDropFile();
    done = true;
  });
  if (!done) fuzz::fail("the drop file is written back");
}

bool same(const DropInfo& a, const DropInfo& b) {
  return a.recordNumber == b.recordNumber && a.graphicsMode == b.graphicsMode &&
         a.ripFlag == b.ripFlag && a.fairyFlag == b.fairyFlag && a.line6Text == b.line6Text &&
         a.nameFirst == b.nameFirst && a.nameLast == b.nameLast && a.commPort == b.commPort &&
         a.connectSpeed == b.connectSpeed && a.line11Number == b.line11Number &&
         a.useFossil == b.useFossil && a.hostLine13 == b.hostLine13 && a.cleanMode == b.cleanMode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::once([] {
    fs::create_directories(lordFolder());
    fs::create_directories(currentFolder());
    fs::current_path(currentFolder());
    pc::config::Settings s;
    s.drive['C' - 'A'] = fuzz::scratchFolder().string();
    pc::run::reset(s);
    session.nodeText = "1";
  });

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writeFile(lordFolder() / "INFO.1", bytes);
  const Read first = readFrom("C:\\LORD\\INFO.1");
  if (!first.done) fuzz::fail("a drop file that is there is read", pc::test::consoleOutput());

  const std::vector<std::string> lines = dropLines(bytes);
  const DropInfo& d = first.info;
  if (d.line6Text != lines[5] || d.nameFirst != lines[6] || d.nameLast != lines[7] ||
      d.hostLine13 != lines[12])
    fuzz::fail("texts as the lines held them");
  checkNumber<std::uint16_t>(lines[0], d.recordNumber, "record number");
  checkNumber<std::uint8_t>(lines[1], d.graphicsMode, "graphics mode");
  checkNumber<std::uint16_t>(lines[4], first.minutes, "minutes");
  checkNumber<std::uint8_t>(lines[8], d.commPort, "port");
  checkNumber<std::int32_t>(lines[9], d.connectSpeed, "connect speed");
  checkNumber<std::int32_t>(lines[10], d.line11Number, "line 11");

  writeBack(d, first.minutes);
  const std::string written = readFile(currentFolder() / "INFO.1");
  const Read second = readFrom("C:\\CWD\\INFO.1");
  if (!second.done) fuzz::fail("the drop file written back is read");
  if (!same(second.info, d) || second.minutes != first.minutes)
    fuzz::fail("written back, read back the same");
  writeBack(second.info, second.minutes);
  if (readFile(currentFolder() / "INFO.1") != written) fuzz::fail("written back the same again");
  return 0;
}
