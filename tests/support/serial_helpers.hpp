#pragma once
// Helpers for tests with real peers: waiting on idle, reading a descriptor with a time
// limit, a UART polled by hand.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "pc/dev/uart_regs.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/io.hpp"

namespace serial_helpers {

// Idle (and so line service) until done() or about `ms` milliseconds.
template <typename F>
bool pumpUntil(F done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pc::hw::idle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Reads from fd until `want` bytes came, EOF, or `ms` passed.
inline std::string readFor(int fd, std::size_t want, int ms = 5000) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < want) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now())
                    .count();
    if (left < 0) left = 0;  // still look once
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Waits for `needle` in what fd gives, collecting into `seen`.
inline bool waitFor(int fd, const std::string& needle, std::string& seen, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (seen.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// COM1's UART polled as a simple DOS program would: LSR then RBR.
constexpr std::uint16_t COM1 = 0x3F8;
inline std::string uartRead() {
  std::string got;
  while (pc::hw::inb(COM1 + pc::dev::uart::LSR) & 0x01)
    got.push_back(static_cast<char>(pc::hw::inb(COM1)));
  return got;
}
inline void uartWrite(const std::string& bytes) {
  for (char c : bytes) pc::hw::outb(COM1, static_cast<std::uint8_t>(c));
}
// Idles until `want` bytes have come through the UART.
inline std::string uartReadFor(std::size_t want, int ms = 5000) {
  std::string got;
  pumpUntil(
      [&] {
        got += uartRead();
        return got.size() >= want;
      },
      ms);
  return got;
}
inline bool carrier() { return (pc::hw::inb(COM1 + pc::dev::uart::MSR) & 0x80) != 0; }

}  // namespace serial_helpers
