// The FOSSIL driver against the PC layer's resident FOSSIL on a scripted line.
#include <gtest/gtest.h>

#include "comm/comm_layer.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/front_end.hpp"
#include "comm/port_driver.hpp"
#include "comm_fixture.hpp"
#include "pc/hw/cpu.hpp"
#include "pc/hw/interrupt_line.hpp"
#include "pc/testing/serial.hpp"

namespace {

class FossilResident : public CommTest {
 protected:
  void SetUp() override {
    // Runs first because it resets the machine, which would otherwise take place after the FOSSIL
    // and the line are set up.
    CommTest::SetUp();
    pc::test::setFossil(true);
    line_ = &pc::test::wireScriptedLine(1);
    InstallFossil();
  }
  // Gives pending interrupts a chance to be delivered, so bytes can move between the line and the
  // FOSSIL's buffers. Call it after acting on the line and before looking at the result.
  static void settle() {
    pc::hw::enableInterrupts();
    pc::hw::deliveryPoint();
  }
  pc::test::ScriptedLine* line_ = nullptr;
};

TEST_F(FossilResident, OpensReadsTheRateAndMovesText) {
  ComPortRef p = nullptr;
  // Port 0 leaves the choice to the driver, which takes table entry 9, as the last check shows.
  comm.PortDriver.InitPortKeep(p, 0, 2048, 2078);
  ASSERT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(p->Baud, 38400);
  EXPECT_EQ(p->Options, 0xA077);
  EXPECT_TRUE(CarrierDetect(p));
  EXPECT_TRUE(line_->dtr()) << "function 04h raises DTR";

  for (char c : std::string("ok\r\n")) {
    ASSERT_TRUE(comm.PortDriver.TransmitReady(p));
    comm.PortDriver.PutChar(p, static_cast<std::uint8_t>(c));
    ASSERT_EQ(commLink.ComStatus, 0);
  }
  settle();
  EXPECT_EQ(line_->takeSent(), "ok\r\n");

  line_->send("Y");
  settle();
  std::uint8_t ch = 0;
  // Bounded at 100 rounds, so a byte that never arrives fails the checks below and does not hang
  // the test.
  for (int i = 0; i < 100 && !comm.PortDriver.CharReady(p); ++i) settle();
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(commLink.ComStatus, 0);
  EXPECT_EQ(ch, 'Y');
  // The single byte has been taken, so a second read reports 12922.
  comm.PortDriver.GetChar(p, ch);
  EXPECT_EQ(commLink.ComStatus, 12922);

  // The used counts start at 9, so the zeros below must have been written by the call.
  std::uint16_t inFree = 0, outFree = 0, inUsed = 9, outUsed = 9;
  comm.PortDriver.GetBufferStatus(p, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(inUsed, 0);
  EXPECT_EQ(outUsed, 0);
  EXPECT_GT(inFree, 0);
  EXPECT_EQ(outFree, 65535) << "an empty output buffer is more than nine tenths free";

  line_->hangUp();
  settle();
  EXPECT_FALSE(CarrierDetect(p));
  comm.PortDriver.DonePort(p);
  EXPECT_EQ(comm.PortTable[9], nullptr);
}

TEST_F(FossilResident, LineSettingsAndPurges) {
  ComPortRef p = nullptr;
  comm.PortDriver.InitPort(p, 0, 2400, Even, 7, 1, 2048, 2078, DefaultOptions | FossilOptions);
  ASSERT_EQ(commLink.ComStatus, 0);
  std::int32_t baud = 0;
  std::uint8_t parity = 9, data = 0, stop = 0;
  // With true as the last argument the format comes back as 8N1; with false, further down, the
  // parity and data bits given to InitPort come back.
  comm.PortDriver.GetLine(p, baud, parity, data, stop, true);
  EXPECT_EQ(baud, 2400);
  EXPECT_EQ(parity, None) << "reported as 8N1 whatever the driver runs";
  EXPECT_EQ(data, 8);
  comm.PortDriver.GetLine(p, baud, parity, data, stop, false);
  EXPECT_EQ(parity, Even);
  EXPECT_EQ(data, 7);

  line_->send("junk");
  // Lets the text arrive first; otherwise the purge would have nothing to discard and the check
  // would prove little.
  settle();
  PurgeInput(p);
  EXPECT_FALSE(comm.PortDriver.CharReady(p));
  comm.PortDriver.SetModem(p, false, false);
  EXPECT_FALSE(line_->dtr());
  comm.PortDriver.SetModem(p, true, true);
  EXPECT_TRUE(line_->dtr());
  comm.PortDriver.SetHWFlow(p, true, 0, 0, 0x0A);
  EXPECT_EQ(commLink.ComStatus, 0);
  comm.PortDriver.DonePort(p);
}

TEST_F(FossilResident, NoFossilResident) {
  // The driver is already installed by SetUp, so the absence is noticed on opening, and p is not
  // given a port.
  pc::test::setFossil(false);
  ComPortRef p = nullptr;
  comm.PortDriver.InitPortKeep(p, 0, 2048, 2078);
  EXPECT_EQ(commLink.ComStatus, 2950);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
