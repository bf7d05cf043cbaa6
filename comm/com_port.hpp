#pragma once
// The port record shared by both drivers, the saved UART state, option and flow bits and the
// layer's status codes.
#include <cstdint>

#include "ansi/comm_link.hpp"
#include "pc/hw.hpp"

// A UART's registers and interrupt vector, taken when a port opens or on request.
// (On the PC the vector is a 4-byte far pointer; here it is a code pointer.)
struct PortState {
  std::uint8_t IER;
  std::uint8_t MCR;
  std::uint8_t LCR;
  std::uint8_t DivLow;
  std::uint8_t DivHigh;
  std::uint8_t FifoState;  // IIR as read from a 16550A
  pc::hw::Vector OldVector;
};

using DoneProcType = void (*)(ComPortRef& P);

// One open port. Fields marked (isr) are also changed by the UART interrupt service.
struct ComPort {
  std::uint16_t BaseAddr;
  std::uint16_t Options;
  std::uint16_t InSize;
  std::uint16_t InCount;  // (isr)
  std::uint16_t OutSize;
  std::uint16_t OutCount;   // (isr)
  std::uint16_t LostCount;  // (isr)
  std::uint16_t SWStopLevel;
  std::uint16_t SWStartLevel;
  std::uint16_t HWStopLevel;
  std::uint16_t HWStartLevel;
  std::int32_t Baud;
  std::uint8_t* InBuf;
  std::uint8_t* InHead;  // (isr)
  std::uint8_t* InTail;
  std::uint8_t* InEnd;
  std::uint8_t* OutBuf;
  std::uint8_t* OutHead;
  std::uint8_t* OutTail;  // (isr)
  std::uint8_t* OutEnd;
  std::uint8_t ComNum;
  std::uint8_t Vector;
  std::uint8_t IRQ;
  std::uint8_t IntEnable;
  std::uint8_t TableIndex;
  std::uint8_t IsrSlot;
  std::uint8_t ModemStatus;   // (isr)
  std::uint8_t ModemControl;  // (isr)
  std::uint8_t LineStatus;    // (isr)
  std::uint8_t LineControl;
  std::uint8_t SWFlowOptions;
  bool XoffReceived;  // (isr)
  bool XoffSent;      // (isr)
  std::uint8_t XonChar;
  std::uint8_t XoffChar;
  bool TxIdle;  // (isr)
  bool TxBuffered;
  bool TxActive;  // (isr)
  bool Is8250B;
  std::uint8_t Parity;
  std::uint8_t DataBits;
  std::uint8_t StopBits;
  std::uint8_t LastRx;
  std::uint8_t TxHeld;  // (isr)
  std::uint8_t HWWatchLevel;
  std::uint8_t HWWatchMask;
  std::uint8_t HWLineNormal;
  std::uint8_t HWLineMask;
  bool RxHeld;  // (isr)
  DoneProcType DoneProc;
  PortState SavedState;
};

// Option bits of ComPort::Options.
constexpr std::uint16_t OptRestoreState = 0x0010;
constexpr std::uint16_t OptDropLines = 0x0020;
constexpr std::uint16_t OptRaiseLines = 0x0040;
constexpr std::uint16_t OptSlaveIrq = 0x1000;
constexpr std::uint16_t OptWaitSend = 0x2000;
constexpr std::uint16_t OptExactFree = 0x4000;
constexpr std::uint16_t OptOutFix = 0x8000;

// A port opens with these; the low three bits carry no behaviour.
constexpr std::uint16_t DefaultOptions = 0x0007 | OptRestoreState | OptDropLines | OptRaiseLines;
constexpr std::uint16_t FossilOptions = OptWaitSend | OptOutFix;  // added on a FOSSIL port
constexpr std::uint16_t ProtectedOptions = OptSlaveIrq;           // ClearOption keeps them
static_assert(DefaultOptions == 0x0077 && FossilOptions == 0xA000 && ProtectedOptions == 0x1000);

// Bits of SWFlowOptions, as SetSWFlow's Options gives them.
namespace swflow {
constexpr std::uint8_t Receive = 0x01;   // hold the remote: XOFF and XON for our own input
constexpr std::uint8_t Transmit = 0x02;  // obey XOFF and XON from the remote
}  // namespace swflow

// Bits of SetHWFlow's Options: the lines that hold the remote, the lines that must have
// their level before we send, and for each the opposite sense.
namespace hwflow {
constexpr std::uint16_t HoldDtr = 0x01;     // DTR is toggled to hold the remote
constexpr std::uint16_t HoldRts = 0x02;     // RTS is toggled to hold the remote
constexpr std::uint16_t WatchDsr = 0x04;    // send only while DSR has its level
constexpr std::uint16_t WatchCts = 0x08;    // send only while CTS has its level
constexpr std::uint16_t DtrDropped = 0x10;  // DTR is normally dropped, raised to hold
constexpr std::uint16_t RtsDropped = 0x20;  // RTS is normally dropped, raised to hold
constexpr std::uint16_t DsrAbsent = 0x40;   // DSR must be absent to send
constexpr std::uint16_t CtsAbsent = 0x80;   // CTS must be absent to send
constexpr std::uint16_t HoldLines = HoldDtr | HoldRts;
}  // namespace hwflow

// Values of ComPort::TxHeld: why sending is held.
namespace txheld {
constexpr std::uint8_t NotHeld = 0;
constexpr std::uint8_t ByLines = 1;  // CTS or DSR lack their level
constexpr std::uint8_t ByXoff = 2;
}  // namespace txheld

// Parity codes of ComPort::Parity.
enum ParityCode : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

// UART types as the UART driver's detection returns them.
enum UartType : std::uint8_t {
  NoUart = 0,
  Uart8250B = 1,
  Uart16450 = 2,   // 8250A or 16450: scratch register, no FIFO
  Uart16550 = 3,   // FIFO bits read 10
  Uart16550A = 4,  // FIFO bits read 11
};

// Values of ComStatus.
namespace comerr {
constexpr std::uint16_t Ok = 0;
constexpr std::uint16_t NoMemory = 8;
constexpr std::uint16_t NoPortEntry = 2900;
constexpr std::uint16_t NoCharUart = 2922;
constexpr std::uint16_t NoFossil = 2950;
constexpr std::uint16_t FossilLineRefused = 8900;
constexpr std::uint16_t BadArgument = 8901;
constexpr std::uint16_t FossilBadBaud = 8903;
constexpr std::uint16_t FossilBadFlow = 8904;
constexpr std::uint16_t NoDriver = 8905;
constexpr std::uint16_t NoUartFound = 8906;
constexpr std::uint16_t FossilBadParity = 8907;
constexpr std::uint16_t Overrun = 12901;
constexpr std::uint16_t ParityError = 12902;
constexpr std::uint16_t FramingError = 12903;
constexpr std::uint16_t BufferFull = 12921;
constexpr std::uint16_t NoCharFossil = 12922;
constexpr std::uint16_t FossilRxError = 12923;
constexpr std::uint16_t BadFlowLevels = 18901;
constexpr std::uint16_t BadBaud = 18903;
constexpr std::uint16_t NoFlowLines = 18904;
constexpr std::uint16_t NotOffered = 18911;
}  // namespace comerr
