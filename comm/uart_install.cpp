// Puts the UART driver into the operations table.
#include "comm/comm_layer.hpp"
#include "comm/port_driver.hpp"
#include "comm/uart_driver.hpp"

void InstallUart() {
  // The UART driver holds an operation of its own for every slot but the common one.
#define COMM_UART_SLOT(who, name, result, parameters) \
  .name = COMM_SLOT(UART, who, uart_driver, name, nothingHeld),
  comm.PortDriver = {COMM_PORT_OPERATIONS(COMM_UART_SLOT)};
#undef COMM_UART_SLOT
}
