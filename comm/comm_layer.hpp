#pragma once
// The communications layer's program-wide state, one record for the whole program, with
// the values it shares with the ANSI interpreter (commLink, declared below it).
#include <array>
#include <cstddef>
#include <cstdint>

#include "ansi/comm_link.hpp"
#include "comm/com_port.hpp"
#include "comm/fossil_driver.hpp"
#include "comm/port_driver.hpp"
#include "comm/port_table.hpp"
#include "comm/timers.hpp"
#include "comm/uart_driver.hpp"
#include "comm/uart_isr.hpp"
#include "pc/dos.hpp"
#include "pc/hw.hpp"

struct CommLayer {
  // Holds the no-driver operations from the start, so that a call made before CommInit
  // answers 8905 rather than jumping nowhere.
  PortDriverTable PortDriver = noDriverTable(GotError);
  std::array<ComPortRef, PortTableSize + 1> PortTable{};

  // The UART driver's port addresses, starting as UartPortDefaults. Com34Layout: which
  // COM3/COM4 addresses an opening copies in: 0 PS/2, 1 AT, 2 PS/2 when IsPS2Machine
  // says so else AT, anything else neither. SetUart on COM3 or COM4 makes it 3.
  std::array<UartPortEntry, 8> UartPortTable = UartPortDefaults;
  std::uint8_t Com34Layout = 2;
  // The flow characters a port opens with, through either driver.
  std::uint8_t DefaultXonChar = 0x11;
  std::uint8_t DefaultXoffChar = 0x13;
  // Interrupt entries 1..8 (index 0 unused).
  std::array<pc::hw::Vector, IsrSlots + 1> IsrEntries{};
  std::array<bool, IsrSlots + 1> IsrInUse{};

  // The one register block of every FOSSIL call; what a call does not set keeps the value
  // of the previous call. FossilInfo: the driver information buffer of function 1Bh.
  pc::hw::Registers FossilRegs{};
  std::array<std::uint8_t, FossilInfoSize> FossilInfo{};

  // The heap the blocks come from: bytes handed out now, and the most that may be out at
  // once (as much as the machine has, unless lowered, as a test does to run memory short).
  std::size_t heapUsed = 0;
  std::size_t heapLimit = static_cast<std::size_t>(-1);

  // Where the timers' "now" comes from; CommInit points it at the BIOS count.
  TickSourceProc TickSource = pc::hw::tickCount;
  // The exit procedure CommExit puts back.
  pc::dos::ExitProc previousExit = nullptr;
};

inline constinit CommLayer comm;
