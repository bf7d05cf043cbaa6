#pragma once
// The 8250-family UART: 8250B, 16450, 16550 and 16550A in one model, told apart by their
// kind. Registers and bits are in pc/dev/uart_regs.hpp. The line side is a Line; the
// IRQ output goes to the 8259 pair through OUT2.
#include <cstdint>

#include "pc/config/settings.hpp"
#include "pc/console.hpp"
#include "pc/dev/uart_regs.hpp"
#include "pc/hw.hpp"
#include "pc/hw/idle_watch.hpp"
#include "pc/hw/io_bus.hpp"
#include "pc/hw/pic_pair.hpp"
#include "pc/line/line.hpp"

namespace pc::dev {

class Uart : public hw::IoDevice {
 public:
  // `irq` and `source` say where the interrupt output goes on `pics`.
  Uart(config::UartKind kind, int irq, int source, hw::PicPair* pics, line::Line* line);
  ~Uart() override;

  std::uint8_t read(std::uint16_t offset) override;
  void write(std::uint16_t offset, std::uint8_t value) override;
  // Each register's entry for the bus (hw::attachIo): read and write at its offset.
  static const hw::IoRegisters REGISTERS;

  // The state the BBS leaves a port in: divisor for `baud`, 8N1, DTR, RTS and OUT2 up.
  void presetLine(std::uint32_t baud);

  // ---- line side ----
  void lineChanged();                // the line's input or signals changed
  void advance(std::int64_t nowNs);  // timed events due by now (pace, time-out, input)
  // The same at a wake-up: each event due by now runs at its own moment, with the
  // interrupt service run after it while the flag is on, as if the program had been awake.
  void catchUp(std::int64_t nowNs);
  // When the program must next be woken for the line (0 = none): the first character of a
  // burst at once, further ones a batch at a time (see deadlineNs in the source).
  std::int64_t deadlineNs() const;
  bool wantsInput() const { return rxAllowed() && rxCount_ < rxCapacity(); }
  void setHeldByFossil(bool held);  // the FOSSIL owns the line's input meanwhile
  void overrun();                   // the receiver lost a character (tests)
  void finish();                    // at shutdown: what the transmitter holds goes out

  config::UartKind kind() const { return kind_; }
  // IIR as kept, and as worked out afresh from the state: the registers' work brings the
  // one kept up to date by shortcuts where it knows what changed, so tests hold the two
  // together after every access and every event of the line.
  std::uint8_t keptIir() const { return iir_; }
  std::uint8_t freshIir() const { return static_cast<std::uint8_t>(pendingId() | fifo_.iirBits); }
  std::int64_t charTimeNs() const;  // one character at the current divisor and format

 private:
  bool fifoEnabled() const { return (fcr_ & fcr::ENABLE) != 0; }
  bool fifoWorks() const { return fifo_.works; }
  bool loopback() const { return (mcr_ & mcr::LOOP) != 0; }
  int rxCapacity() const { return fifo_.capacity; }
  int txCapacity() const { return fifo_.capacity; }
  int triggerLevel() const { return fifo_.trigger; }
  bool thrEmpty() const { return txCount_ == 0; }
  bool rxAllowed() const { return rxBlocks_ == 0; }
  // Something waits on the clock.
  bool timed() const { return tsrFull_ || (fifo_.works && rxCount_ > 0 && !timeoutPending_); }
  bool rxWaiting() const;            // a character on the line the receiver has room for
  bool serviceTakesInput() const;    // a received character raises the IRQ line
  std::int64_t rxDueNs() const;      // when the next character is through, 0 = none
  std::int64_t nextEventNs() const;  // the next timed event itself, 0 = none

  // read and write, taken into each register's entry with its offset known.
  [[gnu::always_inline]] std::uint8_t readAt(std::uint16_t offset);
  [[gnu::always_inline]] void writeAt(std::uint16_t offset, std::uint8_t value);
  template <std::uint16_t Offset>
  static std::uint8_t in(hw::IoDevice& device) {
    return static_cast<Uart&>(device).readAt(Offset);
  }
  template <std::uint16_t Offset>
  static void out(hw::IoDevice& device, std::uint8_t value) {
    static_cast<Uart&>(device).writeAt(Offset, value);
  }

  // The registers' work out of line: the dispatch that every access goes through then saves
  // no registers for the work of the ones it does not reach.
  [[gnu::noinline]] std::uint8_t readRbr();
  // LSR and IIR read with nothing to take in, to catch up with or to clear are the
  // common case; the rest in full, out of line.
  std::uint8_t readLsr();
  std::uint8_t readIir();
  // pollLine when it only counts the poll: true then, false (nothing done).
  [[gnu::always_inline]] bool quietPoll();
  [[gnu::noinline]] std::uint8_t readLsrInFull();
  [[gnu::noinline]] std::uint8_t readIirInFull();
  [[gnu::noinline]] void clearThre();  // an IIR read that reported THRE
  [[gnu::noinline]] std::uint8_t readMsr();
  [[gnu::noinline]] void writeThr(std::uint8_t value);
  [[gnu::noinline]] void writeIer(std::uint8_t value);
  [[gnu::noinline]] void writeFcr(std::uint8_t value);
  [[gnu::noinline]] void writeMcr(std::uint8_t value);
  [[gnu::noinline]] void writeLcr(std::uint8_t value);

  // Fills the receiver from the line while it has room, each character no sooner than one
  // character time after the one before.
  void takeFromLine(hw::LazyNow& now) {
    if (rxCount_ < rxCapacity() && line_->inputWaiting() > 0) fillReceiver(now);
  }
  void fillReceiver(hw::LazyNow& now);
  [[gnu::noinline]] void fillReceiverNow();  // with the clock read when first needed
  void pollLine(hw::LazyNow& now);           // on status reads: pull input, catch up with time
  void receive(line::RxChar c, hw::LazyNow& now);
  void latchTopErrors();
  void transmit(std::uint8_t byte);  // a character leaves the shift register
  void loadShiftRegister(std::int64_t startNs);
  void refreshModem();
  void clearRx();
  void setFifoState();                  // what FCR and the kind make of the FIFO
  std::uint8_t pendingId() const;       // the highest source pending and enabled, or NO_INT
  std::uint8_t waitingSources() const;  // IER's bits of the sources whose condition holds
  void updateIrq();                     // rebuilds IIR and the IRQ line from the state
  void setInterrupt(std::uint8_t id);   // IIR's identification and the IRQ line that follows
  // Tells the CPU when the timed work is next due; with nothing timed and no input (after
  // nearly every register access) a few compares.
  void noteDeadline() {
    if (timed() || (line_ && line_->inputWaiting() > 0)) noteDeadlineNow();
  }
  void noteDeadlineNow();

  const config::UartKind kind_;
  const int irq_;
  const int source_;
  hw::PicPair* pics_;
  line::Line* line_;

  // Registers.
  std::uint8_t rbr_ = 0;  // the last character read
  std::uint8_t ier_ = 0;
  std::uint8_t iir_ = iir::NO_INT;
  std::uint8_t fcr_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t lsrErrors_ = 0;  // OE PE FE BI as latched, until LSR is read
  std::uint8_t msr_ = 0;
  std::uint8_t scr_ = 0;
  std::uint8_t dll_ = 0x0C, dlm_ = 0;  // 9600 until programmed

  // The FIFO as FCR and the kind make it, kept with FCR (setFifoState): read on every
  // register access.
  struct FifoState {
    bool works = false;        // enabled on a chip whose FIFO works
    int capacity = 1;          // characters the receiver and the transmitter hold
    int trigger = 1;           // received characters that raise the interrupt (1 without it)
    std::uint8_t iirBits = 0;  // IIR bits 7..6
  };
  FifoState fifo_;

  // Receiver: RBR, or the receive FIFO when it works.
  line::RxChar rx_[uart::FIFO_SIZE];
  int rxHead_ = 0, rxCount_ = 0;
  bool timeoutPending_ = false;    // character time-out indicated (FIFO mode)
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
  // What keeps the line's input from the receiver, one bit each, so that the look on
  // nearly every access is one compare.
  enum RxBlock : std::uint8_t {
    RX_UNUSED = 0x01,  // the program has not used the receiver yet (ERBFI, RBR or LSR):
                       // until then input stays on the line, for the FOSSIL
    RX_HELD = 0x02,    // the FOSSIL owns the line's input meanwhile
    RX_LOOP = 0x04,    // loopback: the line is cut off
    RX_NO_LINE = 0x08,
  };
  std::uint8_t rxBlocks_ = RX_UNUSED;
  void rxInUse() { rxBlocks_ &= static_cast<std::uint8_t>(~RX_UNUSED); }
  void setRxBlock(RxBlock block, bool on) {
    rxBlocks_ = static_cast<std::uint8_t>(on ? rxBlocks_ | block : rxBlocks_ & ~block);
  }
  bool inLineChange_ = false;
};

}  // namespace pc::dev
