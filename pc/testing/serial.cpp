// The serial half of the testing library: scripted lines and wiring by hand.
#include "pc/testing/serial.hpp"

#include <deque>
#include <optional>
#include <stdexcept>

#include "pc/dev/fossil.hpp"
#include "pc/dev/serial_wiring.hpp"
#include "pc/dev/uart8250.hpp"
#include "pc/line/line.hpp"

namespace pc {
namespace {

// A line whose far side is the test: input from a list of characters, output kept in
// the queue until the test takes it.
class ScriptedTransport : public line::Line {
 public:
  explicit ScriptedTransport(const line::LineOptions& options) : line::Line(options) {}

  void send(line::RxChar c) { wire_.push_back(c); }
  std::size_t onWire() const { return wire_.size(); }
  line::FarSignals& far() { return far_; }
  void hangUp() {
    far_.dcd = false;
    farHangUp();
  }

 protected:
  long readSome(std::uint8_t*, std::size_t) override { return -1; }
  long writeSome(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t) override {
    return 0;
  }
  int pollFd() const override { return -1; }
  void closeTransport(bool) override {}
  void fillInput() override {
    while (inputRoom() > 0 && !wire_.empty()) {
      pushInput(wire_.front());
      wire_.pop_front();
    }
  }

 private:
  std::deque<line::RxChar> wire_;
};

std::optional<test::ScriptedLine> handles[dev::serial::PORTS];

ScriptedTransport& scripted(line::Line* line) { return *static_cast<ScriptedTransport*>(line); }

dev::serial::WiredPort* portOf(const line::Line* line) {
  for (int i = 0; i < dev::serial::PORTS; ++i)
    if (dev::serial::WiredPort* p = dev::serial::wired(i); p && &p->line() == line) return p;
  return nullptr;
}

line::LineOptions toLineOptions(const test::WireOptions& o, bool atLineRate) {
  line::LineOptions options;
  options.telnet = o.telnet;
  options.pace = o.pace;
  options.baud = o.baud;
  options.utf8 = o.utf8;
  options.inputAtLineRate = atLineRate;
  return options;
}

int indexOf(int com) { return com >= 1 && com <= dev::serial::PORTS ? com - 1 : -1; }

}  // namespace

namespace test {

void ScriptedLine::send(std::string_view bytes) {
  for (char c : bytes) scripted(line_).send(line::RxChar{static_cast<std::uint8_t>(c), 0});
  line_->pull();
  line_->changed();
}

void ScriptedLine::sendWithErrors(std::uint8_t byte, std::uint8_t errors) {
  scripted(line_).send(
      line::RxChar{byte, static_cast<std::uint8_t>(errors & (rxerr::PARITY | rxerr::FRAMING))});
  line_->pull();
  line_->changed();
}

void ScriptedLine::sendBreak() {
  scripted(line_).send(line::RxChar{0, dev::lsr::BI | dev::lsr::FE});
  line_->pull();
  line_->changed();
}

void ScriptedLine::injectOverrun() {
  dev::serial::WiredPort* p = portOf(line_);
  if (!p) return;
  dev::FossilPort* f = p->fossilPort();
  if (f && f->active()) {
    f->overrun();
  } else {
    p->uart().overrun();
  }
}

std::size_t ScriptedLine::pendingInput() const {
  return scripted(line_).onWire() + line_->inputWaiting();
}

void ScriptedLine::setDcd(bool on) {
  // As in the other setters, the level is stored first and changed() called after, so whatever
  // looks at the line then sees the new level.
  scripted(line_).far().dcd = on;
  line_->changed();
}
void ScriptedLine::setCts(bool on) {
  scripted(line_).far().cts = on;
  line_->changed();
}
void ScriptedLine::setDsr(bool on) {
  scripted(line_).far().dsr = on;
  line_->changed();
}
void ScriptedLine::setRi(bool on) {
  scripted(line_).far().ri = on;
  line_->changed();
}
void ScriptedLine::hangUp() {
  scripted(line_).hangUp();
  line_->changed();
}

std::string ScriptedLine::takeSent() {
  std::string out = line_->takeQueued();
  line_->changed();  // CTS may come back
  return out;
}
std::size_t ScriptedLine::queued() const { return line_->queued(); }
std::uint64_t ScriptedLine::dropped() const { return line_->dropped(); }
bool ScriptedLine::dtr() const { return line_->dtr(); }
bool ScriptedLine::rts() const { return line_->rts(); }
bool ScriptedLine::breakOn() const { return line_->breakOn(); }
bool ScriptedLine::droppedByPc() const { return line_->droppedByPc(); }
bool ScriptedLine::carrier() const { return line_->carrier(); }

ScriptedLine& wireScriptedLine(int com, config::UartKind kind, const WireOptions& options) {
  const int i = indexOf(com);
  if (i < 0) throw std::out_of_range("wireScriptedLine: COM1..COM8 only");
  auto line = std::make_unique<ScriptedTransport>(toLineOptions(options, options.inputAtLineRate));
  line::Line* raw = line.get();
  dev::serial::wire(i, std::move(line), kind);
  handles[i].emplace(raw);
  return *handles[i];
}

void wireSocket(int com, int fd, const WireOptions& options, config::UartKind kind) {
  const int i = indexOf(com);
  if (i < 0) throw std::out_of_range("wireSocket: COM1..COM8 only");
  dev::serial::wire(i, line::adoptFdLine(fd, toLineOptions(options, true)), kind);
  handles[i].reset();
}

bool wireSetting(int com, const std::string& value, config::UartKind kind, std::string& error) {
  const int i = indexOf(com);
  if (i < 0) {
    error = "COM1..COM8 only";
    return false;
  }
  std::string why;
  std::unique_ptr<line::Line> line = dev::serial::openLine(value, why);
  if (!line) {
    error = "DOORPC_COM" + std::to_string(com) + ": " + why;
    return false;
  }
  dev::serial::wire(i, std::move(line), kind);
  handles[i].reset();
  return true;
}

void unwire(int com) {
  const int i = indexOf(com);
  if (i < 0) return;
  dev::serial::unwire(i);
  handles[i].reset();
}

bool isWired(int com) { return dev::serial::wired(indexOf(com)) != nullptr; }

void setFossil(bool on) { dev::theFossil().setResident(on); }

void setFossilStallLimitMs(int ms) {
  dev::fossil::stallLimitNs() = static_cast<std::int64_t>(ms) * 1'000'000;
}

line::Line* lineOf(int com) {
  dev::serial::WiredPort* p = dev::serial::wired(indexOf(com));
  return p ? &p->line() : nullptr;
}

std::uint64_t writeCalls(int com) {
  line::Line* l = lineOf(com);
  return l ? l->writeCalls() : 0;
}

void flushLines() {
  for (int i = 0; i < dev::serial::PORTS; ++i)
    if (dev::serial::WiredPort* p = dev::serial::wired(i)) p->beforeBlock();
}

}  // namespace test
}  // namespace pc
