#pragma once
// Idle: one poll() on the keyboard and every line until input arrives, a device's
// deadline passes, or one tick at most goes by. int 28h, int 2Fh AX=1680h and the
// DESQview pause come here.
#include <cstdint>

namespace pc {

// Something idle watches: a descriptor (or -1) with the poll events it wants now, and a
// deadline in host nanoseconds of the monotonic clock (0 = none) by which it needs
// service() even without input.
struct IdleWatch {
  virtual ~IdleWatch() = default;
  virtual int fd() = 0;
  virtual short events() = 0;
  virtual std::int64_t deadlineNs() { return 0; }
  virtual void service(short revents) = 0;  // after the poll, revents may be 0
  virtual void beforeBlock() {}             // flush batched output before blocking
};
void addIdleWatch(IdleWatch* w);
void removeIdleWatch(IdleWatch* w);

void idle();  // a delivery point
std::int64_t monotonicNs();

}  // namespace pc
