// Where the COM ports are, and SetUart, which changes it for later openings.
#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"

namespace uart_driver {

void SetUart(std::uint8_t ComNum, std::uint16_t BaseAddr, std::uint8_t IRQ, std::uint8_t Vector) {
  commLink.ComStatus = comerr::Ok;
  if (ComNum > 7) {
    commLink.ComStatus = comerr::BadArgument;
    return;
  }
  UartPortEntry& e = comm.UartPortTable[ComNum];
  if (BaseAddr != 0) e.Base = BaseAddr;
  if (IRQ != 0) {
    e.IRQ = IRQ;
    if (Vector == 0) e.Vector = static_cast<std::uint8_t>(IRQ < 8 ? IRQ + 0x08 : IRQ + 0x68);
  }
  if (Vector != 0) {
    e.Vector = Vector;
    if (IRQ == 0) e.IRQ = static_cast<std::uint8_t>(Vector <= 0x0F ? Vector - 0x08 : Vector - 0x68);
  }
  // Once COM3 or COM4 is set by hand, openings no longer pick a layout for them.
  if (ComNum == 2 || ComNum == 3) comm.Com34Layout = 3;
}

}  // namespace uart_driver
