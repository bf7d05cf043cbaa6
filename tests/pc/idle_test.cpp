// Idle: the watches it polls, what it calls before and after the wait.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "pc/cpu.hpp"
#include "pc/idle.hpp"
#include "pc/machine.hpp"

namespace {

// A device on one end of a pipe.
struct PipeWatch : pc::IdleWatch {
  int fds[2] = {-1, -1};
  std::string log;
  short lastRevents = -1;
  bool removeSelf = false;
  pc::IdleWatch* removeOther = nullptr;

  PipeWatch() { EXPECT_EQ(::pipe(fds), 0); }
  ~PipeWatch() override {
    pc::removeIdleWatch(this);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fd() override { return fds[0]; }
  short events() override { return POLLIN; }
  void beforeBlock() override { log += 'b'; }
  void service(short revents) override {
    log += 's';
    lastRevents = revents;
    if (revents & POLLIN) {
      char c;
      EXPECT_EQ(::read(fds[0], &c, 1), 1);
      log += c;
    }
    if (removeSelf) pc::removeIdleWatch(this);
    if (removeOther) pc::removeIdleWatch(removeOther);
  }
};

class Idle : public ::testing::Test {
 protected:
  void SetUp() override { pc::reset(); }
};

TEST_F(Idle, EachWatchIsFlushedBeforeTheWaitAndServedAfterIt) {
  PipeWatch w;
  pc::addIdleWatch(&w);
  pc::idle();
  EXPECT_EQ(w.log, "bs");
  EXPECT_EQ(w.lastRevents, 0);

  ASSERT_EQ(::write(w.fds[1], "k", 1), 1);
  w.log.clear();
  pc::idle();
  EXPECT_EQ(w.log, "bsk");
  EXPECT_TRUE(w.lastRevents & POLLIN);
}

TEST_F(Idle, AWatchIsAddedOnceAndRemovedWatchesAreNotServed) {
  PipeWatch w;
  pc::addIdleWatch(&w);
  pc::addIdleWatch(&w);
  pc::idle();
  EXPECT_EQ(w.log, "bs");
  pc::removeIdleWatch(&w);
  w.log.clear();
  pc::idle();
  EXPECT_EQ(w.log, "");
}

// A service may take a watch off the list (its own or another's) while idle runs.
TEST_F(Idle, AServiceMayRemoveWatches) {
  PipeWatch first, second;
  first.removeSelf = true;
  pc::addIdleWatch(&first);
  pc::addIdleWatch(&second);
  pc::idle();
  EXPECT_EQ(first.log, "bs");
  EXPECT_EQ(second.log, "bs");
  pc::idle();
  EXPECT_EQ(first.log, "bs");
  EXPECT_EQ(second.log, "bsbs");

  // One taken off by an earlier service is not served after it (it may be gone).
  PipeWatch third;
  second.removeOther = &third;
  pc::addIdleWatch(&third);
  pc::idle();
  EXPECT_EQ(second.log, "bsbsbs");
  EXPECT_EQ(third.log, "b");
}

// With the host clock, a deadline a watch asks for ends the wait, and so does input.
TEST_F(Idle, WithTheHostClockTheWaitEndsAtInputOrADeadline) {
  struct DeadlineWatch : PipeWatch {
    std::int64_t deadline = 0;
    std::int64_t deadlineNs() override { return deadline; }
  } w;
  pc::test::useRealClock();
  pc::addIdleWatch(&w);
  w.deadline = pc::monotonicNs() + 2'000'000;
  pc::idle();
  EXPECT_GE(pc::monotonicNs(), w.deadline);
  EXPECT_EQ(w.log, "bs");

  ASSERT_EQ(::write(w.fds[1], "x", 1), 1);
  w.deadline = 0;
  w.log.clear();
  pc::idle();
  EXPECT_EQ(w.log, "bsx");
  pc::test::setTicks(0);
}

}  // namespace
