// Bytes through the UART model and through the FOSSIL to a socketpair, with the number
// of write calls the line makes (goal: at least 256 bytes per write call in a burst).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "pc/dev/uart_regs.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"
#include "pc/testing/serial.hpp"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;
constexpr int BURST = 4096;

// The far side: a reader that drains the socket as fast as it can.
class Peer {
 public:
  Peer() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv_);
    reader_ = std::thread([this] {
      char buf[65536];
      while (!stop_.load()) {
        pollfd p{sv_[1], POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(sv_[1], buf, sizeof buf) <= 0) break;
      }
    });
  }
  ~Peer() {
    stop_.store(true);
    reader_.join();
    close(sv_[1]);
  }
  int lineEnd() const { return sv_[0]; }

 private:
  int sv_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

void report(benchmark::State& state, std::uint64_t bytes) {
  const double calls = static_cast<double>(pc::test::writeCalls(1));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["write_calls_per_KiB"] = calls / (static_cast<double>(bytes) / 1024.0);
  state.counters["bytes_per_write"] = calls > 0 ? static_cast<double>(bytes) / calls : 0;
}

// A polled sender: wait for THRE, write THR.
void BM_UartPolledToSocketpair(benchmark::State& state) {
  pc::run::reset();
  Peer peer;
  pc::test::wireSocket(1, peer.lineEnd());
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < BURST; ++i) {
      while (!(pc::hw::inb(COM1 + pc::dev::uart::LSR) & 0x20)) {
      }
      pc::hw::outb(COM1, static_cast<std::uint8_t>(i));
    }
    pc::test::flushLines();
    bytes += BURST;
  }
  report(state, bytes);
  pc::run::reset();
}
BENCHMARK(BM_UartPolledToSocketpair);

// An interrupt-driven sender, the way a driver's service feeds THR from its ring.
struct TxRing {
  std::uint8_t data[BURST];
  int head = 0, count = 0;
} ring;

void uartService(pc::hw::Registers&) {
  for (std::uint8_t iir = pc::hw::inb(COM1 + pc::dev::uart::IIR); !(iir & 0x01);
       iir = pc::hw::inb(COM1 + pc::dev::uart::IIR)) {
    if ((iir & 0x0E) != 0x02) continue;
    if (ring.count > 0) {
      pc::hw::outb(COM1, ring.data[ring.head]);
      ring.head = (ring.head + 1) % BURST;
      --ring.count;
    } else {
      pc::hw::outb(COM1 + pc::dev::uart::IER, 0x0D);  // nothing left: THRE interrupt off
    }
  }
  pc::hw::outb(0x20, 0x20);
}

void BM_UartInterruptToSocketpair(benchmark::State& state) {
  pc::run::reset();
  Peer peer;
  pc::test::wireSocket(1, peer.lineEnd());
  pc::hw::setIntVec(0x0C, uartService);
  pc::hw::outb(0x21, pc::hw::inb(0x21) & ~0x10);
  pc::hw::outb(COM1 + pc::dev::uart::IER, 0x0D);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const pc::hw::FlagState f = pc::hw::saveAndDisable();
    ring.head = 0;
    ring.count = BURST;
    pc::hw::outb(COM1 + pc::dev::uart::IER, 0x0F);  // THRE on: the service drains the ring
    pc::hw::restoreFlags(f);
    while (ring.count > 0) pc::hw::deliveryPoint();
    pc::test::flushLines();
    bytes += BURST;
  }
  report(state, bytes);
  pc::run::reset();
}
BENCHMARK(BM_UartInterruptToSocketpair);

// FOSSIL function 01h, one call per byte.
void BM_FossilToSocketpair(benchmark::State& state) {
  pc::run::reset();
  Peer peer;
  pc::test::wireSocket(1, peer.lineEnd());
  pc::hw::Registers r;
  r.ax = 0x0400;
  pc::hw::intr(0x14, r);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < BURST; ++i) {
      pc::hw::Registers t;
      t.ax = static_cast<std::uint16_t>(0x0100 | (i & 0xFF));
      pc::hw::intr(0x14, t);
    }
    pc::test::flushLines();
    bytes += BURST;
  }
  report(state, bytes);
  pc::run::reset();
}
BENCHMARK(BM_FossilToSocketpair);

}  // namespace
