#pragma once
// The wired COM ports: for each, its line, the UART at the port's address and the
// FOSSIL's port, watched by idle as one descriptor.
#include <cstdint>
#include <memory>
#include <string>

#include "pc/config/settings.hpp"
#include "pc/console.hpp"
#include "pc/hw.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/io_bus.hpp"
#include "pc/line/line.hpp"

namespace pc::dev {

class Uart;
class FossilPort;

namespace serial {

constexpr int PORTS = 8;

struct ComAddress {
  std::uint16_t base;
  int irq;
};
// As the AT has them; COM5-COM8 where multiport cards usually put them.
constexpr ComAddress COM_ADDRESS[PORTS] = {
    {0x3F8, 4},  {0x2F8, 3},  {0x3E8, 4},  {0x2E8, 3},
    {0x4220, 3}, {0x4228, 3}, {0x5220, 3}, {0x5228, 3},
};

class WiredPort : public hw::IdleWatch {
 public:
  // `value` is the DOORPC_COMn value it was wired from ("" for a test's line).
  WiredPort(int index, std::unique_ptr<line::Line> line, config::UartKind kind,
            std::string value = {});
  ~WiredPort() override;

  int fd() override;
  short events() override;
  std::int64_t deadlineNs() override;
  void service(short revents) override;
  void beforeBlock() override;

  void sync();                    // after the line changed outside a register access
  void tick(std::int64_t nowNs);  // at a delivery point: catch up with the clock
  void shutdown();                // what is sent goes out; the line closes
  // The program's first use of the port (a UART register, a FOSSIL call): a line that
  // waits for its far side waits now; a stop during the wait ends the program (exit
  // code 1) through its exit chain.
  void open() {
    if (!opened_) firstOpen();
  }

  line::Line& line() { return *line_; }
  Uart& uart() { return *uart_; }
  FossilPort* fossilPort();

 private:
  static void onLineChanged(void* self);
  void firstOpen();

  // The UART's registers until the port is opened: the first access opens it, then the
  // UART takes the bus itself.
  struct OpeningGate : hw::IoDevice {
    explicit OpeningGate(WiredPort& p) : port(p) {}
    std::uint8_t read(std::uint16_t offset) override;
    void write(std::uint16_t offset, std::uint8_t value) override;
    WiredPort& port;
  };

  int index_;
  std::unique_ptr<line::Line> line_;
  std::unique_ptr<Uart> uart_;
  std::string value_;
  OpeningGate gate_{*this};
  bool opened_ = false;
};

// What the runner hears of a port's first opening, set by it at boot: the line opened and
// its setting, the caller's coming (the call's time starts) and address, and a wait that a
// signal ended, which ends the program; and, at the end, the line's note for the log.
struct PortOpening {
  void (*lineOpened)(int comNumber, const std::string& value) = nullptr;
  void (*callerCame)() = nullptr;
  void (*callerAddress)(const std::string& address) = nullptr;
  void (*waitStopped)(const std::string& message) = nullptr;
  // At the line's close, what it has to add to the run's log ("3 upgrades refused").
  void (*lineNote)(int comNumber, const std::string& note) = nullptr;
};
PortOpening& portOpening();
void setPortOpening(const PortOpening& hooks);

WiredPort* wired(int index);  // 0 = COM1; nullptr when not wired
WiredPort& wire(int index, std::unique_ptr<line::Line> line, config::UartKind kind,
                std::string value = {});
void unwire(int index);
void unwireAll();

// Opens the line a DOORPC_COMn value names (one that waits for its far side is bound,
// and waits at the port's first use). nullptr and a message without the variable's name
// when it cannot.
std::unique_ptr<line::Line> openLine(const std::string& value, std::string& error);

// The PC's two 8259s on the bus and as the CPU's interrupt source.
void installPics();

}  // namespace serial
}  // namespace pc::dev
