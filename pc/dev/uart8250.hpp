#pragma once
// The 8250-family UART: 8250B, 16450, 16550 and 16550A in one model, told apart by their
// kind. Registers and bits as the data sheets name them. The line side is a Line; the
// IRQ output goes to the 8259 pair through OUT2.
#include <cstdint>

#include "pc/config.hpp"
#include "pc/host.hpp"
#include "pc/hw.hpp"

namespace pc {

class PicPair;

namespace uart {
constexpr std::uint16_t RBR = 0, THR = 0, DLL = 0;
constexpr std::uint16_t IER = 1, DLM = 1;
constexpr std::uint16_t IIR = 2, FCR = 2;
constexpr std::uint16_t LCR = 3;
constexpr std::uint16_t MCR = 4;
constexpr std::uint16_t LSR = 5;
constexpr std::uint16_t MSR = 6;
constexpr std::uint16_t SCR = 7;
constexpr std::uint16_t COUNT = 8;
constexpr std::uint32_t CLOCK_RATE = 115200;  // bits per second at divisor 1
constexpr int FIFO_SIZE = 16;
}  // namespace uart

namespace ier {
constexpr std::uint8_t ERBFI = 0x01;  // received data available (and time-out)
constexpr std::uint8_t ETBEI = 0x02;  // transmitter holding register empty
constexpr std::uint8_t ELSI = 0x04;   // receiver line status
constexpr std::uint8_t EDSSI = 0x08;  // modem status
constexpr std::uint8_t MASK = 0x0F;
}  // namespace ier

namespace iir {
constexpr std::uint8_t NO_INT = 0x01;
constexpr std::uint8_t ID_MASK = 0x0E;
constexpr std::uint8_t MSI = 0x00;
constexpr std::uint8_t THRI = 0x02;
constexpr std::uint8_t RDI = 0x04;
constexpr std::uint8_t RLSI = 0x06;
constexpr std::uint8_t CTI = 0x0C;
constexpr std::uint8_t FIFO_16550 = 0x80;   // FIFO enabled on the 16550 (not working)
constexpr std::uint8_t FIFO_16550A = 0xC0;  // FIFO enabled and working
}  // namespace iir

namespace fcr {
constexpr std::uint8_t ENABLE = 0x01;
constexpr std::uint8_t RX_RESET = 0x02;
constexpr std::uint8_t TX_RESET = 0x04;
constexpr std::uint8_t DMA = 0x08;
constexpr std::uint8_t TRIGGER_MASK = 0xC0;  // receive trigger level:
constexpr std::uint8_t TRIGGER_1 = 0x00;
constexpr std::uint8_t TRIGGER_4 = 0x40;
constexpr std::uint8_t TRIGGER_8 = 0x80;
constexpr std::uint8_t TRIGGER_14 = 0xC0;
}  // namespace fcr

namespace lcr {
constexpr std::uint8_t WLS_MASK = 0x03;  // data bits - 5
constexpr std::uint8_t STB = 0x04;       // two stop bits (1.5 with five data bits)
constexpr std::uint8_t PEN = 0x08;       // parity bit
constexpr std::uint8_t BREAK = 0x40;
constexpr std::uint8_t DLAB = 0x80;      // divisor latch access
}  // namespace lcr

namespace mcr {
constexpr std::uint8_t DTR = 0x01;
constexpr std::uint8_t RTS = 0x02;
constexpr std::uint8_t OUT1 = 0x04;
constexpr std::uint8_t OUT2 = 0x08;  // gates the interrupt output onto the IRQ line
constexpr std::uint8_t LOOP = 0x10;
constexpr std::uint8_t MASK = 0x1F;
}  // namespace mcr

namespace lsr {
constexpr std::uint8_t DR = 0x01;
constexpr std::uint8_t OE = 0x02;
constexpr std::uint8_t PE = 0x04;
constexpr std::uint8_t FE = 0x08;
constexpr std::uint8_t BI = 0x10;
constexpr std::uint8_t THRE = 0x20;
constexpr std::uint8_t TEMT = 0x40;
constexpr std::uint8_t FIFO_ERROR = 0x80;
constexpr std::uint8_t ERRORS = OE | PE | FE | BI;
}  // namespace lsr

namespace msr {
constexpr std::uint8_t DCTS = 0x01;
constexpr std::uint8_t DDSR = 0x02;
constexpr std::uint8_t TERI = 0x04;  // RI went from on to off
constexpr std::uint8_t DDCD = 0x08;
constexpr std::uint8_t CTS = 0x10;
constexpr std::uint8_t DSR = 0x20;
constexpr std::uint8_t RI = 0x40;
constexpr std::uint8_t DCD = 0x80;
constexpr std::uint8_t DELTAS = 0x0F;
}  // namespace msr

class Uart : public IoDevice {
 public:
  // `irq` and `source` say where the interrupt output goes on `pics`.
  Uart(UartKind kind, int irq, int source, PicPair* pics, Line* line);
  ~Uart() override;

  std::uint8_t read(std::uint16_t offset) override;
  void write(std::uint16_t offset, std::uint8_t value) override;

  // The state the BBS leaves a port in: divisor for `baud`, 8N1, DTR, RTS and OUT2 up.
  void presetLine(std::uint32_t baud);

  // ---- line side ----
  void lineChanged();                  // the line's input or signals changed
  void advance(std::int64_t nowNs);    // timed events due by now (pace, time-out, input)
  // The same at a wake-up: each event due by now runs at its own moment, with the
  // interrupt service run after it while the flag is on, as if the program had been awake.
  void catchUp(std::int64_t nowNs);
  // When the program must next be woken for the line (0 = none): the first character of a
  // burst at once, further ones a batch at a time (see deadlineNs in the source).
  std::int64_t deadlineNs() const;
  bool wantsInput() const { return rxAllowed() && rxCount_ < rxCapacity(); }
  void setHeldByFossil(bool held);     // the FOSSIL owns the line's input meanwhile
  void overrun();                      // the receiver lost a character (tests)
  void finish();                       // at shutdown: what the transmitter holds goes out

  UartKind kind() const { return kind_; }
  std::int64_t charTimeNs() const;     // one character at the current divisor and format

 private:
  bool fifoEnabled() const { return (fcr_ & fcr::ENABLE) != 0; }
  bool fifoWorks() const { return fifoEnabled() && kind_ == UartKind::U16550A; }
  bool loopback() const { return (mcr_ & mcr::LOOP) != 0; }
  int rxCapacity() const { return fifoWorks() ? uart::FIFO_SIZE : 1; }
  int txCapacity() const { return fifoWorks() ? uart::FIFO_SIZE : 1; }
  int triggerLevel() const;
  bool thrEmpty() const { return txCount_ == 0; }
  bool rxAllowed() const;
  bool timed() const;                  // something waits on the clock
  bool rxWaiting() const;              // a character on the line the receiver has room for
  bool serviceTakesInput() const;      // a received character raises the IRQ line
  std::int64_t rxDueNs() const;        // when the next character is through, 0 = none
  std::int64_t nextEventNs() const;    // the next timed event itself, 0 = none

  std::uint8_t readRbr(LazyNow& now);
  std::uint8_t readLsr(LazyNow& now);
  std::uint8_t readIir(LazyNow& now);
  std::uint8_t readMsr();
  void writeThr(std::uint8_t value);
  void writeIer(std::uint8_t value);
  void writeFcr(std::uint8_t value);
  void writeMcr(std::uint8_t value);
  void writeLcr(std::uint8_t value);

  // Fills the receiver from the line while it has room, each character no sooner than one
  // character time after the one before.
  void takeFromLine(LazyNow& now) {
    if (rxCount_ < rxCapacity() && line_->inputWaiting() > 0) fillReceiver(now);
  }
  void fillReceiver(LazyNow& now);
  void pollLine(LazyNow& now);         // on status reads: pull input, catch up with time
  void receive(RxChar c, LazyNow& now);
  void latchTopErrors();
  void transmit(std::uint8_t byte);    // a character leaves the shift register
  void loadShiftRegister(std::int64_t startNs);
  void refreshModem();
  void clearRx();
  void updateIrq();                    // rebuilds IIR and the IRQ line from the state

  const UartKind kind_;
  const int irq_;
  const int source_;
  PicPair* pics_;
  Line* line_;

  // Registers.
  std::uint8_t rbr_ = 0;    // the last character read
  std::uint8_t ier_ = 0;
  std::uint8_t iir_ = iir::NO_INT;
  std::uint8_t fcr_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t lsrErrors_ = 0;  // OE PE FE BI as latched, until LSR is read
  std::uint8_t msr_ = 0;
  std::uint8_t scr_ = 0;
  std::uint8_t dll_ = 0x0C, dlm_ = 0;  // 9600 until programmed

  // Receiver: RBR, or the receive FIFO when it works.
  RxChar rx_[uart::FIFO_SIZE];
  int rxHead_ = 0, rxCount_ = 0;
  bool timeoutPending_ = false;  // character time-out indicated (FIFO mode)
  std::int64_t rxActivityNs_ = 0;  // last character in or out of the receive FIFO
  std::int64_t rxNextNs_ = 0;      // the next character off the line completes no sooner
  std::uint32_t rxBurst_ = 0;      // the line's burst it belongs to

  // Transmitter: THR or the transmit FIFO, then the shift register. Without pace the
  // shift register hands each byte on at once and never holds one.
  std::uint8_t tx_[uart::FIFO_SIZE] = {};
  int txHead_ = 0, txCount_ = 0;
  bool tsrFull_ = false;
  std::uint8_t tsr_ = 0;
  std::int64_t tsrDoneNs_ = 0;

  // Hidden latches.
  bool irqOut_ = false;       // the interrupt output as the PIC last saw it
  bool thrIpending_ = false;  // THRE interrupt owed: set when THR empties or ETBEI rises
                              // while it is empty; cleared by THR write or IIR read
  bool rxInUse_ = false;      // the program has used the receiver (ERBFI, RBR or LSR):
                              // until then input stays on the line, for the FOSSIL
  bool heldByFossil_ = false;
  bool inLineChange_ = false;
};

}  // namespace pc
