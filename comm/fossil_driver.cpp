// The FOSSIL driver: every operation a call or two of interrupt 14h.
#include "comm/fossil_driver.hpp"

#include "comm/comm_layer.hpp"
#include "comm/memory.hpp"
#include "comm/port_driver.hpp"
#include "comm/port_table.hpp"
#include "pc/dev.hpp"
#include "pc/hw.hpp"

namespace {

// Carries out the port operations for a line owned by a FOSSIL. Nearly all the work goes through
// one shared register block, comm.FossilRegs: an operation loads AL or other registers, call()
// adds the function and port and raises the interrupt, and the answer is read from the same block
// before the next call overwrites it. The port record holds no buffers, only the last known
// status, line format and flow settings. InstallFossil puts these operations into PortDriver; a
// port must then be opened by InitPort or InitPortKeep before the others can use its record.
constexpr std::uint8_t FossilInt = 0x14;
constexpr std::uint16_t FossilSignature = 0x1954;
// The index is the three-bit rate code itself, so the order must stay as it is: code 5 is 2400,
// code 7 is 9600.
constexpr std::int32_t CodeRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

namespace fn {
constexpr std::uint8_t SetLine = 0x00, TransmitWait = 0x01, ReceiveWait = 0x02, Status = 0x03,
                       Init = 0x04, Deinit = 0x05, Dtr = 0x06, PurgeOut = 0x09, PurgeIn = 0x0A,
                       TransmitNoWait = 0x0B, Flow = 0x0F, Info = 0x1B;
}

// The status in AH of functions 01h, 02h and 03h, in the LSR's layout.
namespace status {
constexpr std::uint8_t DataReady = 0x01, RoomForOutput = 0x20;
constexpr std::uint8_t RxError = 0x07;  // all three set by function 02h: a receive error
}  // namespace status

// The flow mask of function 0Fh.
namespace flow {
constexpr std::uint8_t XonTransmit = 0x01;  // obey XOFF and XON from the remote
constexpr std::uint8_t CtsRts = 0x02;
constexpr std::uint8_t XonReceive = 0x08;  // send XOFF and XON for our own input
}  // namespace flow

// Where the fields read from the driver information record sit in it.
constexpr int InfoInSize = 8, InfoInFree = 10, InfoOutSize = 12, InfoOutFree = 14;
constexpr int InfoLineByte = 18;  // its top three bits are the rate code

// Where the information buffer stands as a far pointer in ES:DI; the PC layer takes the
// buffer itself from the register block's pointer.
constexpr std::uint16_t InfoSegment = 0x1000;
constexpr std::uint16_t InfoOffset = 0x0000;

void call(std::uint8_t function, std::uint16_t port) {
  comm.FossilRegs.setAh(function);
  comm.FossilRegs.dx = port;
  pc::hw::intr(FossilInt, comm.FossilRegs);
}

// One call refreshes both status bytes, so asking for either the line or the modem status updates
// the two together.
void statusRefresh(ComPort* P) {
  call(fn::Status, P->ComNum);
  P->ModemStatus = comm.FossilRegs.al();
  P->LineStatus = comm.FossilRegs.ah();
}

void readInfo(const ComPort* P) {
  // Fields the driver does not write then read as 0xFFFF instead of leftovers from an earlier
  // call; an unwritten line byte gives rate code 7, which is 9600.
  comm.FossilInfo.fill(0xFF);
  comm.FossilRegs.cx = FossilInfoSize;
  comm.FossilRegs.es = InfoSegment;
  comm.FossilRegs.di = InfoOffset;
  comm.FossilRegs.ptr = comm.FossilInfo.data();
  call(fn::Info, P->ComNum);
}

// Low byte first: bytes 00h, 10h give 1000h, or 4096.
std::uint16_t infoWord(int offset) {
  return static_cast<std::uint16_t>(comm.FossilInfo[offset] | (comm.FossilInfo[offset + 1] << 8));
}

// The XON/XOFF part of a function 0Fh mask.
std::uint8_t swFlowBits(std::uint8_t options) {
  // The two layouts differ, so the bits are translated one by one: Transmit 02h becomes 01h,
  // Receive 01h becomes 08h, and both together give 09h.
  return static_cast<std::uint8_t>(((options & swflow::Transmit) != 0 ? flow::XonTransmit : 0) |
                                   ((options & swflow::Receive) != 0 ? flow::XonReceive : 0));
}

// P may be the PortTable entry itself (CommExit): take the record out of it first.
void releaseRecord(ComPortRef& P) {
  ComPortRef owned = P;
  P = nullptr;
  // When P was the caller's own variable, the table still points at the record and is cleared
  // here; when P was the table entry, it is already null and the comparison fails harmlessly. The
  // record is freed last because TableIndex is read from it.
  if (owned->TableIndex >= 1 && owned->TableIndex <= PortTableSize &&
      comm.PortTable[owned->TableIndex] == owned)
    comm.PortTable[owned->TableIndex] = nullptr;
  freeBuffer(owned, static_cast<std::uint16_t>(sizeof(ComPort)));
}

}  // namespace

// Rates are compared in tenths, so the last digit is ignored: 2400 and 2405 both give 240 and code
// 5. A rate outside the table, such as 115200, gives -1, and so does 0.
int BaudCode(std::int32_t Baud) {
  const std::int32_t tenth = Baud / 10;
  for (int code = 0; code < 8; ++code)
    if (CodeRates[code] / 10 == tenth) return code;
  return -1;
}

// The mask keeps the index within the eight entries whatever code is passed.
std::int32_t BaudOfCode(int Code) { return CodeRates[Code & 7]; }

namespace fossil_driver {

void InitPortKeep(ComPortRef& P, std::uint8_t ComNum, std::uint16_t, std::uint16_t) {
  commLink.ComStatus = comerr::Ok;
  comm.FossilRegs.bx = 0;
  call(fn::Init, ComNum);
  if (comm.FossilRegs.ax != FossilSignature) {
    commLink.ComStatus = comerr::NoFossil;
    return;
  }
  // The FOSSIL stays initialised if the rest fails; that is how it is used.
  ComPortRef port = nullptr;
  if (!allocBuffer(port, static_cast<std::uint16_t>(sizeof(ComPort)))) {
    commLink.ComStatus = comerr::NoMemory;
    P = nullptr;
    return;
  }
  int entry = 0;
  for (int k = FirstFossilEntry; k <= PortTableSize && entry == 0; ++k)
    if (comm.PortTable[k] == nullptr) entry = k;
  if (entry == 0) {
    freeBuffer(port, static_cast<std::uint16_t>(sizeof(ComPort)));
    P = nullptr;
    commLink.ComStatus = comerr::NoPortEntry;
    return;
  }
  port->TableIndex = static_cast<std::uint8_t>(entry);
  comm.PortTable[entry] = port;

  port->ComNum = ComNum;
  port->Options = DefaultOptions | FossilOptions;
  port->InSize = 65535;
  port->OutSize = 65535;
  port->InCount = 0;
  port->OutCount = 0;
  port->ModemControl = 0;
  port->LineStatus = 0;
  port->SWFlowOptions = 0;
  port->XoffReceived = false;
  port->XoffSent = false;
  port->HWWatchMask = 0;
  port->HWLineMask = 0;
  port->RxHeld = false;
  port->TxHeld = txheld::NotHeld;
  port->XonChar = comm.DefaultXonChar;
  port->XoffChar = comm.DefaultXoffChar;
  port->TxBuffered = false;
  port->DoneProc = DonePort;
  port->InBuf = port->InHead = port->InTail = port->InEnd = nullptr;
  port->OutBuf = port->OutHead = port->OutTail = port->OutEnd = nullptr;
  P = port;
  GetLine(P, P->Baud, P->Parity, P->DataBits, P->StopBits, true);
  commLink.ComStatus = comerr::Ok;
}

void InitPort(ComPortRef& P, std::uint8_t ComNum, std::int32_t Baud, std::uint8_t Parity,
              std::uint8_t DataBits, std::uint8_t StopBits, std::uint16_t InSize,
              std::uint16_t OutSize, std::uint16_t Options) {
  commLink.ComStatus = comerr::Ok;
  InitPortKeep(P, ComNum, InSize, OutSize);
  if (commLink.ComStatus != comerr::Ok) return;
  SetLine(P, Baud, Parity, DataBits, StopBits);
  if (commLink.ComStatus != comerr::Ok) {
    // Only the record is given up here; no Deinit is sent, so the FOSSIL stays initialised.
    releaseRecord(P);
    return;
  }
  // Replaces the whole word that InitPortKeep set, so the caller's Options decide whether PutChar
  // waits and how GetBufferStatus counts.
  P->Options = Options;
}

// Closing a null port succeeds and does nothing. Deinit goes first because it needs ComNum from
// the record, and P is null afterwards.
void DonePort(ComPortRef& P) {
  commLink.ComStatus = comerr::Ok;
  if (P == nullptr) return;
  call(fn::Deinit, P->ComNum);
  releaseRecord(P);
}

void SetLine(ComPortRef P, std::int32_t Baud, std::uint8_t Parity, std::uint8_t DataBits,
             std::uint8_t StopBits) {
  commLink.ComStatus = comerr::Ok;
  const int code = BaudCode(Baud == 0 ? P->Baud : Baud);
  if (code < 0) {
    GotError(P, comerr::FossilBadBaud);
    return;
  }
  std::uint8_t parityCode = 0;
  switch (Parity) {
    case None: parityCode = 0; break;
    case Odd: parityCode = 1; break;
    case Even: parityCode = 3; break;
    default: GotError(P, comerr::FossilBadParity); return;
  }
  // The line byte has room only for 5..8 data bits and 1 or 2 stop bits.
  if (DataBits < 5 || DataBits > 8 || StopBits < 1 || StopBits > 2) {
    GotError(P, comerr::BadArgument);
    return;
  }
  const auto line = static_cast<std::uint8_t>((code << 5) | (parityCode << 3) |
                                              ((StopBits - 1) << 2) | (DataBits - 5));
  comm.FossilRegs.setAh(fn::SetLine);
  comm.FossilRegs.setAl(line);
  comm.FossilRegs.dx = static_cast<std::uint16_t>(P->ComNum & 7);
  const std::uint16_t before = comm.FossilRegs.ax;
  pc::hw::intr(FossilInt, comm.FossilRegs);
  if (comm.FossilRegs.ax == before) {
    GotError(P, comerr::FossilLineRefused);
    return;
  }
  if (Baud != 0) P->Baud = Baud;
  P->Parity = Parity;
  P->DataBits = DataBits;
  P->StopBits = StopBits;
}

void GetLine(ComPortRef P, std::int32_t& Baud, std::uint8_t& Parity, std::uint8_t& DataBits,
             std::uint8_t& StopBits, bool FromHardware) {
  if (!FromHardware) {
    Baud = P->Baud;
    Parity = P->Parity;
    DataBits = P->DataBits;
    StopBits = P->StopBits;
    return;
  }
  readInfo(P);
  Baud = BaudOfCode(comm.FossilInfo[InfoLineByte] >> 5);
  // The format is not read back; the door line runs 8N1.
  Parity = None;
  DataBits = 8;
  StopBits = 1;
}

void SetModem(ComPortRef P, bool DTR, bool RTS) {
  comm.FossilRegs.setAl(DTR ? 1 : 0);
  call(fn::Dtr, P->ComNum);
  // The FOSSIL has no call for RTS: it is only recorded.
  P->ModemControl =
      static_cast<std::uint8_t>((P->ModemControl & ~(pc::dev::mcr::DTR | pc::dev::mcr::RTS)) |
                                (DTR ? pc::dev::mcr::DTR : 0) | (RTS ? pc::dev::mcr::RTS : 0));
}

// Reports the operation as not offered, then answers both lines as raised, whatever SetModem
// recorded in ModemControl.
void GetModem(ComPortRef P, bool& DTR, bool& RTS) {
  GotError(P, comerr::NotOffered);
  DTR = true;
  RTS = true;
}

bool CharReady(ComPortRef P) {
  statusRefresh(P);
  return (P->LineStatus & status::DataReady) != 0;
}

void GetChar(ComPortRef P, std::uint8_t& Ch) {
  commLink.ComStatus = comerr::Ok;
  // Function 02h waits for a byte, so it is called only when one is ready. With none, Ch keeps its
  // old value.
  if (!CharReady(P)) {
    GotError(P, comerr::NoCharFossil);
    return;
  }
  call(fn::ReceiveWait, P->ComNum);
  // All three bits must be set: 07h is an error, while 05h still delivers the character.
  if ((comm.FossilRegs.ah() & status::RxError) == status::RxError) {
    Ch = 0xFF;
    GotError(P, comerr::FossilRxError);
    return;
  }
  Ch = comm.FossilRegs.al();
  P->LineStatus = comm.FossilRegs.ah();
}

bool TransmitReady(ComPortRef P) {
  statusRefresh(P);
  return (P->LineStatus & status::RoomForOutput) != 0;
}

void PutChar(ComPortRef P, std::uint8_t Ch) {
  commLink.ComStatus = comerr::Ok;
  comm.FossilRegs.setAl(Ch);
  // With OptWaitSend the call returns a fresh status, which is recorded. Without it AX only says
  // whether the byte was taken, 0 meaning it was not, and the recorded status stays as it was.
  if ((P->Options & OptWaitSend) != 0) {
    call(fn::TransmitWait, P->ComNum);
    P->ModemStatus = comm.FossilRegs.al();
    P->LineStatus = comm.FossilRegs.ah();
    return;
  }
  call(fn::TransmitNoWait, P->ComNum);
  if (comm.FossilRegs.ax == 0) GotError(P, comerr::BufferFull);
}

void SendBreak(ComPortRef P) { GotError(P, comerr::NotOffered); }

// The FOSSIL owns the hardware and its interrupt.
void ActivatePort(ComPortRef, bool) {}
void DeactivatePort(ComPortRef, bool) {}
void SavePortState(ComPortRef, PortState&) {}
void RestorePortState(ComPortRef, PortState&) {}

std::uint8_t GetLineStatus(ComPortRef P) {
  statusRefresh(P);
  return P->LineStatus;
}

std::uint8_t GetModemStatus(ComPortRef P) {
  statusRefresh(P);
  return P->ModemStatus;
}

void SetHWFlow(ComPortRef P, bool Enable, std::uint16_t, std::uint16_t, std::uint16_t Options) {
  commLink.ComStatus = comerr::Ok;
  // Function 0Fh replaces the whole flow mask, so the software bits in force are sent along;
  // without them, changing hardware flow would switch XON/XOFF off.
  const std::uint8_t sw = swFlowBits(P->SWFlowOptions);
  if (Enable) {
    // The driver has one kind of hardware flow: RTS held, CTS watched.
    constexpr std::uint16_t rtsCts = hwflow::HoldRts | hwflow::WatchCts;
    // Both bits are required: 0Ah passes, 02h alone is refused and the flow in force stays.
    // Further bits are ignored.
    if ((Options & rtsCts) != rtsCts) {
      GotError(P, comerr::FossilBadFlow);
      return;
    }
    comm.FossilRegs.setAl(static_cast<std::uint8_t>(flow::CtsRts | sw));
    call(fn::Flow, P->ComNum);
    // HWLineMask serves here as a mere on/off mark, read by HWFlowState and SetSWFlow.
    P->HWLineMask = 1;
  } else {
    comm.FossilRegs.setAl(sw);
    call(fn::Flow, P->ComNum);
    P->HWLineMask = 0;
  }
}

std::uint8_t HWFlowState(ComPortRef P) { return P->HWLineMask == 1 ? 1 : 0; }

void SetSWFlow(ComPortRef P, bool Enable, std::uint16_t, std::uint16_t, std::uint8_t Options) {
  commLink.ComStatus = comerr::Ok;
  // The mirror of SetHWFlow: RTS/CTS is kept in the mask. With it on, Options 03h sends 09h + 02h
  // = 0Bh.
  const std::uint8_t hw = P->HWLineMask == 1 ? flow::CtsRts : 0;
  if (Enable) {
    comm.FossilRegs.setAl(static_cast<std::uint8_t>(swFlowBits(Options) | hw));
    call(fn::Flow, P->ComNum);
    P->SWFlowOptions = Options;
  } else {
    comm.FossilRegs.setAl(hw);
    call(fn::Flow, P->ComNum);
    P->SWFlowOptions = 0;
  }
}

std::uint8_t SWFlowState(ComPortRef P) { return P->SWFlowOptions != 0 ? 1 : 0; }

void SetFlowChars(ComPortRef P, std::uint8_t, std::uint8_t, bool) {
  GotError(P, comerr::NotOffered);
}

void GetBufferStatus(ComPortRef P, std::uint16_t& InFree, std::uint16_t& OutFree,
                     std::uint16_t& InUsed, std::uint16_t& OutUsed) {
  readInfo(P);
  const std::uint16_t ibufr = infoWord(InfoInSize);
  const std::uint16_t ifree = infoWord(InfoInFree);
  const std::uint16_t obufr = infoWord(InfoOutSize);
  const std::uint16_t ofree = infoWord(InfoOutFree);
  const bool exact = (P->Options & OptExactFree) != 0;
  const bool outFix = (P->Options & OptOutFix) != 0;
  InFree = ifree;
  if (exact) {
    // With OptOutFix, one byte short of the full size counts as empty: size 1024 with 1023 free is
    // reported as 1024 free, and below as 0 used.
    OutFree = outFix && ofree == static_cast<std::uint16_t>(obufr - 1) ? obufr : ofree;
  } else {
    // Without the exact count: "plenty" once nine tenths are free, else nothing.
    OutFree = obufr != 0 && std::uint32_t{ofree} * 100 / obufr > 90 ? 65535 : 0;
  }
  InUsed = static_cast<std::uint16_t>(ibufr - ifree);
  OutUsed = static_cast<std::uint16_t>(obufr - ofree);
  if (outFix && OutUsed == 1) OutUsed = 0;
}

void PurgeBuffers(ComPortRef P, bool Input, bool Output) {
  if (Input) call(fn::PurgeIn, P->ComNum);
  if (Output) call(fn::PurgeOut, P->ComNum);
}

void SetUart(std::uint8_t, std::uint16_t, std::uint8_t, std::uint8_t) {
  // There is no port to hand to GotError, so the status is set directly.
  commLink.ComStatus = comerr::NotOffered;
}

}  // namespace fossil_driver

// PeekChar and StartTransmit, which the FOSSIL does not offer, keep what they held.
void InstallFossil() {
  const PortDriverTable held = comm.PortDriver;
#define COMM_FOSSIL_SLOT(who, name, result, parameters) \
  .name = COMM_SLOT(FOSSIL, who, fossil_driver, name, held),
  comm.PortDriver = {COMM_PORT_OPERATIONS(COMM_FOSSIL_SLOT)};
#undef COMM_FOSSIL_SLOT
}
