// The stream display: the characters written to the console go to standard output as
// UTF-8, in order. Writes are gathered and handed to the host at each flush (before
// idle blocks, when a key is awaited, at shutdown) or when the buffer fills.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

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
    if (utf8.size() == 1)  // a character at a time, as most text comes
      pending_.push_back(utf8[0]);
    else
      pending_ += utf8;
    if (pending_.size() >= BufferSize) flush();
  }

  void flush() override {
    std::size_t done = 0;
    while (done < pending_.size()) {
      ssize_t n = ::write(STDOUT_FILENO, pending_.data() + done, pending_.size() - done);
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
    pending_.clear();
  }

  void bell() override {}  // the BEL itself is in the stream

  void close() override {
    if (closed_) return;
    flush();
    closed_ = true;
  }

 private:
  static constexpr std::size_t BufferSize = 8192;
  std::string pending_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Display> makeStreamDisplay() {
  std::fflush(stdout);  // our writes bypass stdio: what it holds goes first
  return std::make_unique<StreamDisplay>();
}

}  // namespace pc::console::detail
