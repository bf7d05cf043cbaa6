// The registry of wired COM ports and their part in idle and in delivery.
#include <array>
#include <memory>

#include "pc/config/settings.hpp"
#include "pc/console.hpp"
#include "pc/console/console_host.hpp"
#include "pc/dev/fossil.hpp"
#include "pc/dev/serial_wiring.hpp"
#include "pc/dev/uart8250.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock_control.hpp"
#include "pc/hw/delivery.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io_bus.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/line/line.hpp"

namespace pc::dev::serial {
namespace {

// Never destroyed: at exit the lines are closed by serialShutdown, not by destructors
// running in an unknown order with the bus and idle's list.
auto& ports = *new std::array<std::unique_ptr<WiredPort>, PORTS>;

// At a delivery point whose time has come: pace, FIFO time-outs, received characters and
// stale output move on with the clock even while the program touches none of the ports.
void timedService(std::int64_t nowNs) {
  for (auto& p : ports)
    if (p) p->tick(nowNs);
}

}  // namespace

WiredPort::WiredPort(int index, std::unique_ptr<line::Line> line, config::UartKind kind,
                     std::string value)
    : index_(index), line_(std::move(line)), value_(std::move(value)) {
  uart_ = std::make_unique<Uart>(kind, COM_ADDRESS[index].irq, index, &hw::picPair(), line_.get());
  uart_->presetLine(line_->options().baud);
  hw::attachIo(COM_ADDRESS[index].base, uart::COUNT, &gate_);
  theFossil().attach(index, line_.get(), uart_.get());
  line_->setListener(onLineChanged, this);
  hw::addIdleWatch(this);
  hw::core::noteUpkeep(1);  // from the first delivery point that has the time
}

WiredPort::~WiredPort() {
  hw::removeIdleWatch(this);
  line_->setListener(nullptr, nullptr);
  theFossil().detach(index_);
  hw::detachIo(&gate_);
  hw::detachIo(uart_.get());
  uart_.reset();
}

FossilPort* WiredPort::fossilPort() { return theFossil().port(index_); }

int WiredPort::fd() { return line_->fd(); }

short WiredPort::events() { return line_->events(); }

std::int64_t WiredPort::deadlineNs() {
  std::int64_t d = uart_->deadlineNs();
  if (const std::int64_t ld = line_->open() ? line_->deadlineNs() : 0;
      ld != 0 && (d == 0 || ld < d))
    d = ld;
  if (FossilPort* f = fossilPort()) {
    const std::int64_t fd = f->deadlineNs();
    if (fd != 0 && (d == 0 || fd < d)) d = fd;
  }
  return d;
}

void WiredPort::service(short revents) {
  line_->service(revents);
  // A wake-up: what came due while the program slept is replayed in order.
  const std::int64_t now = hw::monotonicNs();
  uart_->catchUp(now);
  uart_->lineChanged();
  if (FossilPort* f = fossilPort()) f->service(now);
}

void WiredPort::beforeBlock() { line_->flush(); }

void WiredPort::sync() {
  const std::int64_t now = hw::monotonicNs();
  uart_->advance(now);
  uart_->lineChanged();
  if (FossilPort* f = fossilPort()) f->service(now);
}

void WiredPort::tick(std::int64_t now) {
  FossilPort* f = fossilPort();
  const bool wantsInput = uart_->wantsInput() || (f && f->wantsInput());
  const std::int64_t due = deadlineNs();
  // Input a program polls its own buffer for, and output left queued, are looked at
  // again after a while: upkeep, not the emulated hardware's timing.
  if (line_->open() && (wantsInput || line_->queued() != 0))
    hw::core::noteUpkeep(now + line::Line::PULL_INTERVAL_NS);
  if (due == 0 && line_->queued() == 0 && !wantsInput) return;
  if (wantsInput) {
    // A program that only watches its own ring still sees what arrives.
    const std::size_t before = line_->inputWaiting();
    line_->pullIfDue(now);
    if (line_->inputWaiting() != before) {
      sync();
      return;
    }
  }
  if (due != 0 && now >= due) {
    uart_->catchUp(now);
    if (f) f->service(now);
  } else if (due != 0) {
    hw::core::noteDeviceDeadline(due);
  }
  line_->flushIfStale(now);
}

void WiredPort::shutdown() {
  uart_->finish();
  if (FossilPort* f = fossilPort()) f->finish();
  line_->close();
  const PortOpening& hear = portOpening();
  if (const std::string note = line_->note(); !note.empty() && hear.lineNote)
    hear.lineNote(index_ + 1, note);
}

void WiredPort::firstOpen() {
  opened_ = true;
  hw::detachIo(&gate_);
  hw::attachIo(COM_ADDRESS[index_].base, uart::COUNT, uart_.get(), &Uart::REGISTERS);
  const std::string name = "DOORPC_COM" + std::to_string(index_ + 1);
  const PortOpening& hear = portOpening();
  if (!value_.empty() && hear.lineOpened) hear.lineOpened(index_ + 1, value_);
  if (line_->farSidePending()) {
    bool waited = false;
    // The sysop sees where the program waits, and how to stop it.
    const auto waiting = [&](const std::string& what) {
      waited = true;
      console::detail::consoleNotice(name + ": waiting for " + what + " (Ctrl-C to stop)");
    };
    std::string why;
    // The wait is nobody's time: the drop file's minutes and the keyboard's count start
    // when the caller comes.
    hw::core::holdClock();
    const bool came = line_->awaitFarSide(why, waiting);
    hw::core::releaseClock();
    if (waited) console::detail::consoleNotice("");
    if (!came) {
      // The runner ends the program here; without one the line simply stays down.
      if (hear.waitStopped) hear.waitStopped(name + ": " + why);
      return;
    }
    if (hear.callerCame) hear.callerCame();
    sync();
  }
  if (hear.callerAddress) hear.callerAddress(line_->farAddress());
}

std::uint8_t WiredPort::OpeningGate::read(std::uint16_t offset) {
  port.open();
  return port.uart().read(offset);
}

void WiredPort::OpeningGate::write(std::uint16_t offset, std::uint8_t value) {
  port.open();
  port.uart().write(offset, value);
}

void WiredPort::onLineChanged(void* self) { static_cast<WiredPort*>(self)->sync(); }

PortOpening& portOpening() {
  static PortOpening hooks;
  return hooks;
}

void setPortOpening(const PortOpening& hooks) { portOpening() = hooks; }

WiredPort* wired(int index) { return index >= 0 && index < PORTS ? ports[index].get() : nullptr; }

WiredPort& wire(int index, std::unique_ptr<line::Line> line, config::UartKind kind,
                std::string value) {
  ports[index].reset();
  ports[index] = std::make_unique<WiredPort>(index, std::move(line), kind, std::move(value));
  theFossil().setOpenHook([](int i) {
    if (WiredPort* p = wired(i)) p->open();
  });
  return *ports[index];
}

void unwire(int index) {
  if (index >= 0 && index < PORTS) ports[index].reset();
}

void unwireAll() {
  for (auto& p : ports) p.reset();
}

void installPics() {
  hw::PicPair& pics = hw::picPair();
  pics.attach();
  hw::core::setTimedService(timedService);
  hw::setInterruptSource(&pics);
  hw::setIntrLine(pics.master().intOutput());
}

}  // namespace pc::dev::serial
