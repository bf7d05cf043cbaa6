// The 8259 pair: masking, end of interrupt, cascade, priority, edge-triggering and
// delivery only with the flag on and only at delivery points.
#include <gtest/gtest.h>

#include <vector>

#include "pc/hw/cpu.hpp"
#include "pc/hw/io.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/run/in_process.hpp"
#include "pc/run/machine.hpp"

namespace {

std::vector<int> delivered;  // vectors in the order their services ran

template <int V>
void record(pc::hw::Registers&) {
  delivered.push_back(V);
}

// A service that ends its interrupt itself, as a driver's ISR does.
template <int V>
void recordAndEoi(pc::hw::Registers&) {
  delivered.push_back(V);
  if (V >= 0x70) pc::hw::outb(0xA0, 0x20);
  pc::hw::outb(0x20, 0x20);
}

constexpr int SRC = 20;  // a source number no UART uses

class Pic : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::run::reset();
    delivered.clear();
    pc::hw::setIntVec(0x08 + 3, record<0x0B>);
    pc::hw::setIntVec(0x08 + 4, record<0x0C>);
    pc::hw::setIntVec(0x08 + 5, record<0x0D>);
    pc::hw::setIntVec(0x70 + 2, record<0x72>);
    pc::hw::disableInterrupts();
    pc::hw::outb(0x21, 0x00);  // everything open on the master
    pc::hw::outb(0xA1, 0x00);
  }
  void TearDown() override {
    for (int irq = 0; irq < 16; ++irq) pc::hw::picPair().setIrq(irq, SRC, false);
  }
  static void raise(int irq) { pc::hw::picPair().setIrq(irq, SRC, true); }
  static void lower(int irq) { pc::hw::picPair().setIrq(irq, SRC, false); }
  static std::uint8_t readIrr(std::uint16_t cmd) {
    pc::hw::outb(cmd, 0x0A);
    return pc::hw::inb(cmd);
  }
  static std::uint8_t readIsr(std::uint16_t cmd) {
    pc::hw::outb(cmd, 0x0B);
    return pc::hw::inb(cmd);
  }
};

TEST_F(Pic, BootMasksLeaveSerialIrqsClosed) {
  pc::run::reset();
  EXPECT_EQ(pc::hw::inb(0x21), 0xB8);
  EXPECT_EQ(pc::hw::inb(0xA1), 0xFF);
  pc::hw::outb(0x21, 0x5A);
  EXPECT_EQ(pc::hw::inb(0x21), 0x5A);
}

TEST_F(Pic, DeliversOnlyWithTheFlagOnAndAtDeliveryPoints) {
  raise(4);
  EXPECT_TRUE(delivered.empty()) << "flag off";
  EXPECT_EQ(readIrr(0x20) & 0x10, 0x10);
  pc::hw::enableInterrupts();  // a delivery point with the flag on
  EXPECT_EQ(delivered, std::vector<int>{0x0C});
  EXPECT_EQ(readIsr(0x20), 0x10);
  EXPECT_EQ(readIrr(0x20) & 0x10, 0) << "acknowledged";
  // In service: no second delivery until the EOI, whatever the line does.
  lower(4);
  raise(4);
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered.size(), 1u);
  pc::hw::outb(0x20, 0x20);  // EOI; the access is itself a delivery point
  EXPECT_EQ(delivered, (std::vector<int>{0x0C, 0x0C}));
}

TEST_F(Pic, FlagOnButNoDeliveryPointMeansNoDelivery) {
  pc::hw::enableInterrupts();
  raise(3);  // a device raising its line is not a delivery point
  EXPECT_TRUE(delivered.empty());
  pc::hw::restoreFlags(pc::hw::saveAndDisable());  // restore that leaves the flag on: delivery
  EXPECT_EQ(delivered, std::vector<int>{0x0B});
}

TEST_F(Pic, MaskedRequestWaitsForItsUnmasking) {
  pc::hw::outb(0x21, 0x10);
  pc::hw::enableInterrupts();
  raise(4);
  pc::hw::deliveryPoint();
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(readIrr(0x20) & 0x10, 0x10) << "still requested behind the mask";
  pc::hw::outb(0x21, 0x00);
  EXPECT_EQ(delivered, std::vector<int>{0x0C});
}

TEST_F(Pic, PriorityAndInServiceBlocking) {
  raise(5);
  raise(4);
  raise(3);
  pc::hw::enableInterrupts();
  // IRQ 3 first; its service does not EOI, so 4 and 5 wait behind it.
  EXPECT_EQ(delivered, std::vector<int>{0x0B});
  pc::hw::outb(0x20, 0x20);
  EXPECT_EQ(delivered, (std::vector<int>{0x0B, 0x0C}));
  // A higher one (IRQ 1 stands for it) is not blocked by IRQ 4 in service.
  pc::hw::setIntVec(0x09, record<0x09>);
  raise(1);
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered.back(), 0x09);
  lower(1);
  EXPECT_EQ(readIsr(0x20), 0x12);
  pc::hw::outb(0x20, 0x20);  // ends IRQ 1, the highest in service
  EXPECT_EQ(readIsr(0x20), 0x10);
  pc::hw::outb(0x20, 0x64);  // specific EOI for IRQ 4
  EXPECT_EQ(delivered.back(), 0x0D);
}

TEST_F(Pic, SpecificEoiEndsOnlyItsLevel) {
  pc::hw::disableInterrupts();
  raise(3);
  raise(4);
  pc::hw::picPair().pendingVector();
  pc::hw::picPair().pendingVector();  // blocked by 3: nothing
  EXPECT_EQ(readIsr(0x20), 0x08);
  pc::hw::outb(0x20, 0x64);  // not in service: no effect
  EXPECT_EQ(readIsr(0x20), 0x08);
  pc::hw::outb(0x20, 0x63);
  EXPECT_EQ(readIsr(0x20), 0x00);
}

TEST_F(Pic, SlaveIrqGoesThroughTheCascadeAndNeedsBothEois) {
  pc::hw::enableInterrupts();
  raise(10);
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered, std::vector<int>{0x72});
  EXPECT_EQ(readIsr(0x20), 0x04) << "cascade in service on the master";
  EXPECT_EQ(readIsr(0xA0), 0x04);
  // Slave IRQs rank at IRQ 2: IRQ 3 waits while the cascade is in service.
  raise(3);
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered.size(), 1u);
  pc::hw::outb(0xA0, 0x20);
  EXPECT_EQ(delivered.size(), 1u) << "master still has IRQ 2 in service";
  pc::hw::outb(0x20, 0x20);
  EXPECT_EQ(delivered, (std::vector<int>{0x72, 0x0B}));
}

TEST_F(Pic, SlaveMaskAndCascadeMask) {
  pc::hw::outb(0xA1, 0x04);
  pc::hw::enableInterrupts();
  raise(10);
  pc::hw::deliveryPoint();
  EXPECT_TRUE(delivered.empty());
  pc::hw::outb(0x21, 0x04);  // close the cascade, open IRQ 10 on the slave
  pc::hw::outb(0xA1, 0x00);
  EXPECT_TRUE(delivered.empty());
  pc::hw::outb(0x21, 0x00);
  EXPECT_EQ(delivered, std::vector<int>{0x72});
}

TEST_F(Pic, EdgeTriggeredALineThatStaysHighRequestsOnce) {
  pc::hw::setIntVec(0x0C, recordAndEoi<0x0C>);
  pc::hw::enableInterrupts();
  raise(4);
  pc::hw::deliveryPoint();
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered.size(), 1u) << "no new edge while the line stays high";
  lower(4);
  raise(4);
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(Pic, RequestWithdrawnWhenTheLineFallsBeforeDelivery) {
  raise(4);
  lower(4);
  pc::hw::enableInterrupts();
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(readIrr(0x20) & 0x10, 0);
}

TEST_F(Pic, SharedIrqLineIsWiredOr) {
  pc::hw::setIntVec(0x0C, recordAndEoi<0x0C>);
  pc::hw::enableInterrupts();
  pc::hw::picPair().setIrq(4, SRC, true);
  pc::hw::picPair().setIrq(4, SRC + 1, true);
  pc::hw::deliveryPoint();
  pc::hw::picPair().setIrq(4, SRC, false);  // the other device still holds it high
  EXPECT_TRUE(pc::hw::picPair().irqLevel(4));
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered.size(), 1u);
  pc::hw::picPair().setIrq(4, SRC + 1, false);
  EXPECT_FALSE(pc::hw::picPair().irqLevel(4));
}

TEST_F(Pic, ReinitialisationMovesTheVectors) {
  // ICW1..ICW4 as a BIOS writes them, with the master at 50h.
  pc::hw::outb(0x20, 0x11);
  pc::hw::outb(0x21, 0x50);
  pc::hw::outb(0x21, 0x04);
  pc::hw::outb(0x21, 0x01);
  EXPECT_EQ(pc::hw::inb(0x21), 0x00) << "initialisation clears the mask";
  pc::hw::setIntVec(0x54, record<0x54>);
  pc::hw::enableInterrupts();
  raise(4);
  pc::hw::deliveryPoint();
  EXPECT_EQ(delivered, std::vector<int>{0x54});
}

TEST(Io, UnmappedPortsReadFFAndIgnoreWrites) {
  pc::run::reset();
  for (std::uint16_t port : {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x4220, 0x5228, 0x1234}) {
    pc::hw::outb(port, 0x00);
    EXPECT_EQ(pc::hw::inb(port), 0xFF) << std::hex << port;
  }
}

}  // namespace
