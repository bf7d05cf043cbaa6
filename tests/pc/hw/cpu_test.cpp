// The interrupt flag, the vector table, software interrupts and where hardware
// interrupts are delivered.
#include "pc/hw/cpu.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <string>

#include "pc/dos/dos.hpp"
#include "pc/hw.hpp"
#include "pc/hw/clock.hpp"
#include "pc/hw/idle.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/memory.hpp"
#include "pc/hw/signal_requests.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace {

// Requests waiting at a fake interrupt controller, which holds the CPU's INTR line up
// while it has any; each one delivered is taken off.
struct FakePic : pc::hw::InterruptSource {
  std::deque<int> requests;
  void raise(int vector) {
    requests.push_back(vector);
    pc::hw::setIntrLine(true);
  }
  int pendingVector() override {
    if (requests.empty()) return -1;
    int v = requests.front();
    requests.pop_front();
    pc::hw::setIntrLine(!requests.empty());
    return v;
  }
};

FakePic pic;
std::string trace;
bool flagSeenInService = true;

void isrA(pc::hw::Registers&) {
  trace += 'A';
  flagSeenInService = pc::hw::interruptsEnabled();
}
void isrB(pc::hw::Registers&) { trace += 'B'; }

class Cpu : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    pic.requests.clear();
    trace.clear();
    flagSeenInService = true;
    pc::hw::setInterruptSource(&pic);
    pc::hw::setIntVec(0x0C, isrA);
    pc::hw::setIntVec(0x0B, isrB);
  }
  void TearDown() override { pc::hw::setInterruptSource(nullptr); }
};

void addOne(pc::hw::Registers& r) { r.ax = static_cast<std::uint16_t>(r.ax + 1); }

TEST_F(Cpu, IntrRunsTheVectorAndAnEmptyVectorIsAnIretStub) {
  pc::hw::setIntVec(0x60, addOne);
  pc::hw::Registers r;
  r.ax = 41;
  pc::hw::intr(0x60, r);
  EXPECT_EQ(r.ax, 42);

  pc::hw::setIntVec(0x61, nullptr);
  pc::hw::Registers before;
  before.ax = 0x1234;
  before.bx = 0x5678;
  pc::hw::Registers after = before;
  pc::hw::intr(0x61, after);
  EXPECT_EQ(after.ax, before.ax);
  EXPECT_EQ(after.bx, before.bx);
  EXPECT_EQ(after.flags, before.flags);
}

TEST_F(Cpu, DosFunctions25hAnd35hSetAndReadVectors) {
  pc::hw::Registers get;
  get.ax = 0x3560;
  pc::hw::intr(0x21, get);
  EXPECT_EQ(get.proc, nullptr);
  EXPECT_EQ(get.es, 0);
  EXPECT_EQ(get.bx, 0);

  pc::hw::Registers set;
  set.ax = 0x2560;
  set.proc = addOne;
  pc::hw::intr(0x21, set);
  EXPECT_EQ(pc::hw::getIntVec(0x60), addOne);

  pc::hw::intr(0x21, get = pc::hw::Registers{.ax = 0x3560});
  EXPECT_EQ(get.proc, addOne);
  EXPECT_NE(get.es, 0);  // a procedure is there
}

TEST_F(Cpu, ResetPutsBackTheLayersOwnHandlers) {
  pc::hw::setIntVec(0x21, addOne);
  pc::run::reset();
  pc::hw::Registers r;
  r.ax = 0x3000;
  pc::hw::intr(0x21, r);
  EXPECT_EQ(r.al(), 5);
}

TEST_F(Cpu, RestorePutsBackExactlyTheSavedState) {
  pc::hw::disableInterrupts();
  pc::hw::FlagState outer = pc::hw::saveAndDisable();
  EXPECT_FALSE(outer);
  pc::hw::restoreFlags(outer);
  EXPECT_FALSE(pc::hw::interruptsEnabled());

  pc::hw::enableInterrupts();
  pc::hw::FlagState saved = pc::hw::saveAndDisable();
  EXPECT_TRUE(saved);
  EXPECT_FALSE(pc::hw::interruptsEnabled());
  pc::hw::restoreFlags(saved);
  EXPECT_TRUE(pc::hw::interruptsEnabled());
}

TEST_F(Cpu, NothingIsDeliveredWhileTheFlagIsOff) {
  pic.raise(0x0C);
  pc::hw::FlagState outer = pc::hw::saveAndDisable();
  pc::hw::deliveryPoint();
  pc::hw::tickCount();
  pc::hw::idle();
  pc::hw::FlagState inner = pc::hw::saveAndDisable();
  pc::hw::restoreFlags(inner);  // still off: no delivery
  EXPECT_EQ(trace, "");
  pc::hw::restoreFlags(outer);  // back on: the request is taken now
  EXPECT_EQ(trace, "A");
}

TEST_F(Cpu, RequestsWaitForADeliveryPoint) {
  pic.raise(0x0C);
  pic.raise(0x0B);
  pc::hw::Registers r;
  r.ax = 0x3000;
  pc::hw::intr(0x21, r);  // a software interrupt is not a delivery point
  EXPECT_EQ(trace, "");
  pc::hw::deliveryPoint();
  EXPECT_EQ(trace, "AB");  // every pending request in turn
}

// Each kind of delivery point the system's code meets.
TEST_F(Cpu, DeliveryPoints) {
  struct Point {
    const char* name;
    void (*run)();
  };
  const Point points[] = {
      {.name = "enableInterrupts", .run = [] { pc::hw::enableInterrupts(); }},
      {.name = "restoreFlags(true)", .run = [] { pc::hw::restoreFlags(true); }},
      {.name = "tickCount", .run = [] { pc::hw::tickCount(); }},
      {.name = "peekl 0040:006C", .run = [] { pc::hw::peekl(0x40, 0x6C); }},
      {.name = "idle", .run = [] { pc::hw::idle(); }},
      {.name = "int 28h",
       .run =
           [] {
             pc::hw::Registers r;
             pc::hw::intr(0x28, r);
           }},
      {.name = "int 2Fh 1680h",
       .run =
           [] {
             pc::hw::Registers r;
             r.ax = 0x1680;
             pc::hw::intr(0x2F, r);
           }},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    trace.clear();
    pic.raise(0x0C);
    p.run();
    EXPECT_EQ(trace, "A");
  }
  trace.clear();
  pic.raise(0x0C);
  pc::hw::peekb(0x40, 0x10);  // other memory is no delivery point
  EXPECT_EQ(trace, "");
}

TEST_F(Cpu, TheServiceRunsWithTheFlagOffAndItComesBackOn) {
  pic.raise(0x0C);
  pc::hw::deliveryPoint();
  EXPECT_EQ(trace, "A");
  EXPECT_FALSE(flagSeenInService);
  EXPECT_TRUE(pc::hw::interruptsEnabled());
}

// A service that sets the flag again can be interrupted, as on a real PC.
void isrNesting(pc::hw::Registers&) {
  trace += '[';
  pc::hw::enableInterrupts();
  trace += ']';
}

TEST_F(Cpu, AServiceThatEnablesInterruptsMayBeInterrupted) {
  pc::hw::setIntVec(0x0D, isrNesting);
  pic.raise(0x0D);
  pic.raise(0x0B);
  pc::hw::deliveryPoint();
  EXPECT_EQ(trace, "[B]");
}

void isrHalting(pc::hw::Registers&) { pc::dos::halt(7); }

TEST_F(Cpu, AHaltFromAServiceLeavesTheFlagOnForTheExitChain) {
  pc::hw::setIntVec(0x0C, isrHalting);
  static bool flagInExitProc = false;
  int code = pc::run::runInProcess({}, [] {
    pc::dos::exitProc() = [] { flagInExitProc = pc::hw::interruptsEnabled(); };
    pic.raise(0x0C);
    pc::hw::deliveryPoint();
    ADD_FAILURE() << "the halt did not end the program";
  });
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(flagInExitProc);
  EXPECT_TRUE(pc::hw::interruptsEnabled());
}

// A termination request that comes while a service runs (even one that set the flag
// again) waits for the main line, so the service is never cut off half way.
bool serviceFinished = false;
void isrSignalledInside(pc::hw::Registers&) {
  pc::hw::core::onSignal(SIGTERM);
  pc::hw::enableInterrupts();
  pc::hw::tickCount();
  serviceFinished = true;
}

TEST_F(Cpu, ASignalInsideAServiceIsActedOnBackInTheMainLine) {
  pc::hw::setIntVec(0x0D, isrSignalledInside);
  serviceFinished = false;
  static bool afterService = false, afterTick = false;
  afterService = afterTick = false;
  int code = pc::run::runInProcess({}, [] {
    pic.raise(0x0D);
    pc::hw::deliveryPoint();
    afterService = true;
    pc::hw::tickCount();
    afterTick = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(serviceFinished);
  EXPECT_TRUE(afterService);
  EXPECT_FALSE(afterTick);
}

TEST_F(Cpu, MemoryAddressesWrapAtOneMegabyte) {
  pc::hw::pokeb(0xFFFF, 0x0010, 0xAB);  // FFFF:0010 is linear 0x100000, the 8086 sees 0
  EXPECT_EQ(pc::hw::peekb(0x0000, 0x0000), 0xAB);
  pc::hw::pokeb(0x1234, 0x0005, 0x01);
  pc::hw::pokeb(0x1234, 0x0006, 0x02);
  EXPECT_EQ(pc::hw::peekw(0x1000, 0x2345), 0x0201);
  EXPECT_EQ(pc::hw::linear(0x1234, 0x0005), pc::hw::linear(0x1000, 0x2345));
}

}  // namespace
