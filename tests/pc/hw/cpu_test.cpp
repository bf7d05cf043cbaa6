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
#include "pc/hw/memory.hpp"
#include "pc/run/machine.hpp"

namespace {

// Requests waiting at a fake interrupt controller, which holds the CPU's INTR line up
// while it has any; each one delivered is taken off.
struct FakePic : pc::InterruptSource {
  std::deque<int> requests;
  void raise(int vector) {
    requests.push_back(vector);
    pc::setIntrLine(true);
  }
  int pendingVector() override {
    if (requests.empty()) return -1;
    int v = requests.front();
    requests.pop_front();
    pc::setIntrLine(!requests.empty());
    return v;
  }
};

FakePic pic;
std::string trace;
bool flagSeenInService = true;

void isrA(pc::Registers&) {
  trace += 'A';
  flagSeenInService = pc::interruptsEnabled();
}
void isrB(pc::Registers&) { trace += 'B'; }

class Cpu : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::reset();
    pic.requests.clear();
    trace.clear();
    flagSeenInService = true;
    pc::setInterruptSource(&pic);
    pc::setIntVec(0x0C, isrA);
    pc::setIntVec(0x0B, isrB);
  }
  void TearDown() override { pc::setInterruptSource(nullptr); }
};

void addOne(pc::Registers& r) { r.ax = static_cast<std::uint16_t>(r.ax + 1); }

TEST_F(Cpu, IntrRunsTheVectorAndAnEmptyVectorIsAnIretStub) {
  pc::setIntVec(0x60, addOne);
  pc::Registers r;
  r.ax = 41;
  pc::intr(0x60, r);
  EXPECT_EQ(r.ax, 42);

  pc::setIntVec(0x61, nullptr);
  pc::Registers before;
  before.ax = 0x1234;
  before.bx = 0x5678;
  pc::Registers after = before;
  pc::intr(0x61, after);
  EXPECT_EQ(after.ax, before.ax);
  EXPECT_EQ(after.bx, before.bx);
  EXPECT_EQ(after.flags, before.flags);
}

TEST_F(Cpu, DosFunctions25hAnd35hSetAndReadVectors) {
  pc::Registers get;
  get.ax = 0x3560;
  pc::intr(0x21, get);
  EXPECT_EQ(get.proc, nullptr);
  EXPECT_EQ(get.es, 0);
  EXPECT_EQ(get.bx, 0);

  pc::Registers set;
  set.ax = 0x2560;
  set.proc = addOne;
  pc::intr(0x21, set);
  EXPECT_EQ(pc::getIntVec(0x60), addOne);

  pc::intr(0x21, get = pc::Registers{.ax = 0x3560});
  EXPECT_EQ(get.proc, addOne);
  EXPECT_NE(get.es, 0);  // a procedure is there
}

TEST_F(Cpu, ResetPutsBackTheLayersOwnHandlers) {
  pc::setIntVec(0x21, addOne);
  pc::reset();
  pc::Registers r;
  r.ax = 0x3000;
  pc::intr(0x21, r);
  EXPECT_EQ(r.al(), 5);
}

TEST_F(Cpu, RestorePutsBackExactlyTheSavedState) {
  pc::disableInterrupts();
  pc::FlagState outer = pc::saveAndDisable();
  EXPECT_FALSE(outer);
  pc::restoreFlags(outer);
  EXPECT_FALSE(pc::interruptsEnabled());

  pc::enableInterrupts();
  pc::FlagState saved = pc::saveAndDisable();
  EXPECT_TRUE(saved);
  EXPECT_FALSE(pc::interruptsEnabled());
  pc::restoreFlags(saved);
  EXPECT_TRUE(pc::interruptsEnabled());
}

TEST_F(Cpu, NothingIsDeliveredWhileTheFlagIsOff) {
  pic.raise(0x0C);
  pc::FlagState outer = pc::saveAndDisable();
  pc::deliveryPoint();
  pc::tickCount();
  pc::idle();
  pc::FlagState inner = pc::saveAndDisable();
  pc::restoreFlags(inner);  // still off: no delivery
  EXPECT_EQ(trace, "");
  pc::restoreFlags(outer);  // back on: the request is taken now
  EXPECT_EQ(trace, "A");
}

TEST_F(Cpu, RequestsWaitForADeliveryPoint) {
  pic.raise(0x0C);
  pic.raise(0x0B);
  pc::Registers r;
  r.ax = 0x3000;
  pc::intr(0x21, r);  // a software interrupt is not a delivery point
  EXPECT_EQ(trace, "");
  pc::deliveryPoint();
  EXPECT_EQ(trace, "AB");  // every pending request in turn
}

// Each kind of delivery point the system's code meets.
TEST_F(Cpu, DeliveryPoints) {
  struct Point {
    const char* name;
    void (*run)();
  };
  const Point points[] = {
      {.name = "enableInterrupts", .run = [] { pc::enableInterrupts(); }},
      {.name = "restoreFlags(true)", .run = [] { pc::restoreFlags(true); }},
      {.name = "tickCount", .run = [] { pc::tickCount(); }},
      {.name = "peekl 0040:006C", .run = [] { pc::peekl(0x40, 0x6C); }},
      {.name = "idle", .run = [] { pc::idle(); }},
      {.name = "int 28h",
       .run =
           [] {
             pc::Registers r;
             pc::intr(0x28, r);
           }},
      {.name = "int 2Fh 1680h",
       .run =
           [] {
             pc::Registers r;
             r.ax = 0x1680;
             pc::intr(0x2F, r);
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
  pc::peekb(0x40, 0x10);  // other memory is no delivery point
  EXPECT_EQ(trace, "");
}

TEST_F(Cpu, TheServiceRunsWithTheFlagOffAndItComesBackOn) {
  pic.raise(0x0C);
  pc::deliveryPoint();
  EXPECT_EQ(trace, "A");
  EXPECT_FALSE(flagSeenInService);
  EXPECT_TRUE(pc::interruptsEnabled());
}

// A service that sets the flag again can be interrupted, as on a real PC.
void isrNesting(pc::Registers&) {
  trace += '[';
  pc::enableInterrupts();
  trace += ']';
}

TEST_F(Cpu, AServiceThatEnablesInterruptsMayBeInterrupted) {
  pc::setIntVec(0x0D, isrNesting);
  pic.raise(0x0D);
  pic.raise(0x0B);
  pc::deliveryPoint();
  EXPECT_EQ(trace, "[B]");
}

void isrHalting(pc::Registers&) { pc::halt(7); }

TEST_F(Cpu, AHaltFromAServiceLeavesTheFlagOnForTheExitChain) {
  pc::setIntVec(0x0C, isrHalting);
  static bool flagInExitProc = false;
  int code = pc::runInProcess({}, [] {
    pc::exitProc() = [] { flagInExitProc = pc::interruptsEnabled(); };
    pic.raise(0x0C);
    pc::deliveryPoint();
    ADD_FAILURE() << "the halt did not end the program";
  });
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(flagInExitProc);
  EXPECT_TRUE(pc::interruptsEnabled());
}

// A termination request that comes while a service runs (even one that set the flag
// again) waits for the main line, so the service is never cut off half way.
bool serviceFinished = false;
void isrSignalledInside(pc::Registers&) {
  pc::core::onSignal(SIGTERM);
  pc::enableInterrupts();
  pc::tickCount();
  serviceFinished = true;
}

TEST_F(Cpu, ASignalInsideAServiceIsActedOnBackInTheMainLine) {
  pc::setIntVec(0x0D, isrSignalledInside);
  serviceFinished = false;
  static bool afterService = false, afterTick = false;
  afterService = afterTick = false;
  int code = pc::runInProcess({}, [] {
    pic.raise(0x0D);
    pc::deliveryPoint();
    afterService = true;
    pc::tickCount();
    afterTick = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(serviceFinished);
  EXPECT_TRUE(afterService);
  EXPECT_FALSE(afterTick);
}

TEST_F(Cpu, MemoryAddressesWrapAtOneMegabyte) {
  pc::pokeb(0xFFFF, 0x0010, 0xAB);  // FFFF:0010 is linear 0x100000, the 8086 sees 0
  EXPECT_EQ(pc::peekb(0x0000, 0x0000), 0xAB);
  pc::pokeb(0x1234, 0x0005, 0x01);
  pc::pokeb(0x1234, 0x0006, 0x02);
  EXPECT_EQ(pc::peekw(0x1000, 0x2345), 0x0201);
  EXPECT_EQ(pc::linear(0x1234, 0x0005), pc::linear(0x1000, 0x2345));
}

}  // namespace
