#pragma once
// The port operations, said once, in slot order: who offers each, its name, its result and
// its parameters. The operations table's slots, the signatures (op::), the drivers'
// declarations and every install are made from this list, so an operation is added here
// and nowhere else. Who offers it:
//   Each      every driver has its own (the no-driver one reports 8905)
//   UartOnly  the UART driver's own; the FOSSIL install leaves the slot as it held
//   Common    one routine for every driver (GotError, port_driver.cpp)
#include <cstdint>

#include "comm/com_port.hpp"

#define COMM_PORT_OPERATIONS(X)                                                                 \
  X(Each, InitPort, void,                                                                       \
    (ComPortRef & P, std::uint8_t ComNum, std::int32_t Baud, std::uint8_t Parity,               \
     std::uint8_t DataBits, std::uint8_t StopBits, std::uint16_t InSize, std::uint16_t OutSize, \
     std::uint16_t Options))                                                                    \
  X(Each, InitPortKeep, void,                                                                   \
    (ComPortRef & P, std::uint8_t ComNum, std::uint16_t InSize, std::uint16_t OutSize))         \
  X(Each, DonePort, void, (ComPortRef & P))                                                     \
  X(Each, SetLine, void,                                                                        \
    (ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,               \
     std::uint8_t StopBits))                                                                    \
  X(Each, GetLine, void,                                                                        \
    (ComPortRef P, std::int32_t & Baud, std::uint8_t & Parity, std::uint8_t & DataBits,         \
     std::uint8_t & StopBits, bool FromHardware))                                               \
  X(Each, SetModem, void, (ComPortRef P, bool DTR, bool RTS))                                   \
  X(Each, GetModem, void, (ComPortRef P, bool& DTR, bool& RTS))                                 \
  X(Each, GetChar, void, (ComPortRef P, std::uint8_t & Ch))                                     \
  X(UartOnly, PeekChar, void, (ComPortRef P, std::uint8_t & Ch, std::uint16_t Index))           \
  X(Each, PutChar, void, (ComPortRef P, std::uint8_t Ch))                                       \
  X(UartOnly, StartTransmit, void, (ComPortRef P))                                              \
  X(Each, CharReady, bool, (ComPortRef P))                                                      \
  X(Each, TransmitReady, bool, (ComPortRef P))                                                  \
  X(Each, SendBreak, void, (ComPortRef P))                                                      \
  X(Each, ActivatePort, void, (ComPortRef P, bool SetVector))                                   \
  X(Each, DeactivatePort, void, (ComPortRef P, bool SetVector))                                 \
  X(Each, SavePortState, void, (ComPortRef P, PortState & S))                                   \
  X(Each, RestorePortState, void, (ComPortRef P, PortState & S))                                \
  X(Common, GotError, void, (ComPortRef P, std::uint16_t Code))                                 \
  X(Each, GetLineStatus, std::uint8_t, (ComPortRef P))                                          \
  X(Each, GetModemStatus, std::uint8_t, (ComPortRef P))                                         \
  X(Each, SetHWFlow, void,                                                                      \
    (ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,              \
     std::uint16_t Options))                                                                    \
  X(Each, HWFlowState, std::uint8_t, (ComPortRef P))                                            \
  X(Each, SetSWFlow, void,                                                                      \
    (ComPortRef P, bool Enable, std::uint16_t StopLevel, std::uint16_t StartLevel,              \
     std::uint8_t Options))                                                                     \
  X(Each, SWFlowState, std::uint8_t, (ComPortRef P))                                            \
  X(Each, SetFlowChars, void,                                                                   \
    (ComPortRef P, std::uint8_t XonChar, std::uint8_t XoffChar, bool Resume))                   \
  X(Each, GetBufferStatus, void,                                                                \
    (ComPortRef P, std::uint16_t & InFree, std::uint16_t & OutFree, std::uint16_t & InUsed,     \
     std::uint16_t & OutUsed))                                                                  \
  X(Each, PurgeBuffers, void, (ComPortRef P, bool Input, bool Output))                          \
  X(Each, SetUart, void,                                                                        \
    (std::uint8_t ComNum, std::uint16_t BaseAddr, std::uint8_t IRQ, std::uint8_t Vector))

// The signature of each: `op::CharReady` is bool(ComPortRef P).
namespace op {
#define COMM_OP_SIGNATURE(who, name, result, parameters) using name = result parameters;
COMM_PORT_OPERATIONS(COMM_OP_SIGNATURE)
#undef COMM_OP_SIGNATURE
}  // namespace op

// Inside a driver's namespace, declares the operations it has of its own: FULL for the
// no-driver operations and the UART driver (every one but the common), FOSSIL for the
// FOSSIL driver (neither the UART-only nor the common).
#define COMM_OWN_OPERATION_FULL_Each(name) op::name name;
#define COMM_OWN_OPERATION_FULL_UartOnly(name) op::name name;
#define COMM_OWN_OPERATION_FULL_Common(name)
#define COMM_OWN_OPERATION_FOSSIL_Each(name) op::name name;
#define COMM_OWN_OPERATION_FOSSIL_UartOnly(name)
#define COMM_OWN_OPERATION_FOSSIL_Common(name)
#define COMM_DECLARE_OWN_FULL(who, name, result, parameters) COMM_OWN_OPERATION_FULL_##who(name)
#define COMM_DECLARE_OWN_FOSSIL(who, name, result, parameters) COMM_OWN_OPERATION_FOSSIL_##who(name)
#define COMM_DECLARE_OPERATIONS(kind) COMM_PORT_OPERATIONS(COMM_DECLARE_OWN_##kind)

// What an install puts into a slot: the operation of that name from the driver's namespace
// `ns`, the common one, or the slot as `held` has it (the table before a FOSSIL install;
// the common operation the no-driver table keeps).
#define COMM_SLOT_NODRIVER_Each(ns, name, held) ns::name
#define COMM_SLOT_NODRIVER_UartOnly(ns, name, held) ns::name
#define COMM_SLOT_NODRIVER_Common(ns, name, held) held.name
#define COMM_SLOT_UART_Each(ns, name, held) ns::name
#define COMM_SLOT_UART_UartOnly(ns, name, held) ns::name
#define COMM_SLOT_UART_Common(ns, name, held) ::name
#define COMM_SLOT_FOSSIL_Each(ns, name, held) ns::name
#define COMM_SLOT_FOSSIL_UartOnly(ns, name, held) held.name
#define COMM_SLOT_FOSSIL_Common(ns, name, held) ::name
#define COMM_SLOT(kind, who, ns, name, held) COMM_SLOT_##kind##_##who(ns, name, held)
