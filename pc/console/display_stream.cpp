// The stream display: the characters written to the console go to standard output as
// UTF-8, in order. Writes are gathered and handed to the host at each flush (before
// idle blocks, when a key is awaited, at shutdown) or when the buffer fills.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/console/display.hpp"

namespace pc::console::detail {
namespace {

class StreamDisplay final : public Display {
 public:
  ~StreamDisplay() override { close(); }

  void rowChanged(int) override {}
  void screenChanged() override {}

  void streamed(std::string_view utf8) override {
    if (closed_) return;
    while (!utf8.empty()) {
      const std::size_t n = std::min(utf8.size(), BufferSize - size_);
      std::memcpy(pending_ + size_, utf8.data(), n);
      size_ += n;
      utf8.remove_prefix(n);
      if (size_ == BufferSize) flush();
    }
  }

  void streamedChar(char c) override {
    if (closed_) return;
    pending_[size_++] = c;
    if (size_ == BufferSize) flush();
  }

  void flush() override {
    std::size_t done = 0;
    while (done < size_) {
      ssize_t n = ::write(STDOUT_FILENO, pending_ + done, size_ - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) break;  // a reader that stopped reading
      } else {
        break;  // standard output is gone or will not take more: the text is dropped
      }
    }
    size_ = 0;
  }

  void bell() override {}  // the BEL itself is in the stream

  void close() override {
    if (closed_) return;
    flush();
    closed_ = true;
  }

 private:
  static constexpr std::size_t BufferSize = 8192;
  char pending_[BufferSize];  // what the next flush writes: size_ bytes
  std::size_t size_ = 0;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Display> makeStreamDisplay() {
  std::fflush(stdout);  // our writes bypass stdio: what it holds goes first
  return std::make_unique<StreamDisplay>();
}

}  // namespace pc::console::detail
