// Reading the ws: line's options, the board's key file and writing the caller's URL.
#include "pc/line/web/web_options.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/config/setting_checks.hpp"
#include "pc/config/sysop_stream.hpp"
#include "pc/line/web/access.hpp"

namespace pc::line::web {
namespace {

using config::detail::shownValue;

// A key goes into the URL's fragment and query as it is, so it keeps to the characters
// that need no escaping there; 22 of them hold 128 bits at the least.
constexpr std::size_t MinKeyLength = 22, MaxKeyLength = 256;
// Spelled out as ranges because isalnum would depend on the locale.
bool keyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Splits the list at '|' and appends the names one by one: "a|b" gives "a", then "b". Names before
// a bad one are already in `to` when this returns false.
bool addNames(const std::string& opt, const std::string& list, bool numeric,
              std::vector<std::string>& to, std::string& error) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = list.find('|', start);
    // For the last name bar is npos, and npos - start still reaches past the end, so substr takes
    // the rest.
    const std::string name = list.substr(start, bar - start);
    // An empty piece is refused, so "a||b", "|a" and "a|" all fail.
    bool good = !name.empty() && name.size() <= 255 && (!numeric || numericAddress(name));
    // The cast keeps bytes from 0x80 up from counting as negative, and so as control characters,
    // where char is signed.
    for (char c : name)
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '/') good = false;
    if (!good) {
      error =
          "bad " + std::string(numeric ? "address" : "name") + " in \"" + shownValue(opt) + "\"";
      return false;
    }
    to.push_back(name);
    if (bar == std::string::npos) return true;
    start = bar + 1;
  }
}

}  // namespace

// `out` is filled option by option, so after false it may hold those that came before the bad one.
bool parseWebOptions(const std::vector<std::string>& given, WebOptions& out, std::string& error) {
  for (const std::string& opt : given) {
    const std::size_t eq = opt.find('=');
    const std::string name = opt.substr(0, eq), value = opt.substr(eq + 1);
    // Without '=', eq + 1 wraps to 0 and value is the whole option, so the npos test is needed
    // beside the empty one.
    if (eq == std::string::npos || value.empty()) {
      error = "\"" + shownValue(opt) + "\" needs a value";
      return false;
    }
    if (name == "key" || name == "url") {
      std::string& to = name == "key" ? out.keyFile : out.urlFile;
      // An empty value was refused above, so a path already here means the option came before.
      if (!to.empty()) {
        error = name + "= given twice";
        return false;
      }
      to = value;
    } else if (!addNames(opt, value, name == "proxy", name == "host" ? out.hosts : out.proxies,
                         error)) {
      return false;
    }
  }
  // writeUrlFile truncates its file, which would wipe the key.
  if (!out.keyFile.empty() && out.keyFile == out.urlFile) {
    error = "key= and url= name the same file";
    return false;
  }
  return true;
}

bool readKeyFile(const std::string& path, std::string& key, std::string& error) {
  const std::string shown = "key=" + shownValue(path);
  // O_NONBLOCK lets the open of a FIFO return without waiting for a writer; the check for a plain
  // file then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  // fstat asks about the open descriptor, so the file checked is the very one read below.
  if (fd < 0 || fstat(fd, &st) != 0) {
    error = shown + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Any group or other bit refuses the file: 0640 & 0077 leaves 0040, while 0600 and 0400 leave 0.
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    error = shown + (S_ISREG(st.st_mode) ? ": group or others may use it (chmod 600)"
                                         : ": not a plain file");
    return false;
  }
  // Room for the longest key and "\r\n": 256 + 2 = 258 bytes. A longer line still shows as more
  // than 256 characters, so it is refused and not cut to fit.
  char buf[MaxKeyLength + 2];
  ssize_t n;
  do n = ::read(fd, buf, sizeof buf);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  // A failed read gives an empty text, as an empty file does, and the length check below refuses
  // both.
  std::string text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  bool good = text.size() >= MinKeyLength && text.size() <= MaxKeyLength;
  for (char c : text) good = good && keyChar(c);
  if (!good) {
    // What the key is, is never said: only what it must be.
    error = shown + ": the first line must be the key, " + std::to_string(MinKeyLength) + " to " +
            std::to_string(MaxKeyLength) + " of A-Z a-z 0-9 - _ . ~";
    return false;
  }
  // Set on success alone; a failure leaves the caller's key as it was.
  key = text;
  return true;
}

bool writeUrlFile(const std::string& path, const std::string& url, std::string& error) {
  // O_NOFOLLOW makes a symbolic link at the path an error. The 0600 counts just for a file made
  // here, hence the fchmod below for one that was there.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
  // A file that was there keeps its owner, but no one else may read it from now on.
  if (fd < 0 || fchmod(fd, 0600) != 0) {
    error = "url=" + shownValue(path) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  const std::string text = url + "\n";
  ssize_t n;
  do n = ::write(fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  // close may change errno, so the write's is saved first.
  const int saved = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size())) {
    // A short write sets no errno, so it is reported as a full disk.
    error = "url=" + shownValue(path) + ": " + std::strerror(n < 0 ? saved : ENOSPC);
    return false;
  }
  return true;
}

}  // namespace pc::line::web
