#pragma once
// One 8259A programmable interrupt controller as the PC wires it: edge-triggered, fully
// nested, buffered. Two ports: command (offset 0) and data/mask (offset 1).
#include <cstdint>

#include "pc/hw/io_bus.hpp"

namespace pc::hw {

namespace pic {
constexpr std::uint16_t COMMAND = 0;
constexpr std::uint16_t DATA = 1;

// Writes to the command port: bit 4 starts an initialisation (ICW1), else bit 3 tells
// OCW3 from OCW2.
constexpr std::uint8_t ICW1 = 0x10;
constexpr std::uint8_t ICW1_IC4 = 0x01;     // an ICW4 follows
constexpr std::uint8_t ICW1_SINGLE = 0x02;  // no cascade: no ICW3
constexpr std::uint8_t OCW3 = 0x08;

// OCW2: bits 7..5 the command, bits 2..0 the level.
constexpr std::uint8_t OCW2_CMD_MASK = 0xE0;
constexpr std::uint8_t OCW2_LEVEL_MASK = 0x07;
constexpr std::uint8_t EOI = 0x20;           // non-specific end of interrupt
constexpr std::uint8_t SPECIFIC_EOI = 0x60;  // + level

// OCW3: bits 1..0 choose what a read of the command port returns.
constexpr std::uint8_t OCW3_READ_MASK = 0x03;
constexpr std::uint8_t READ_IRR = 0x02;
constexpr std::uint8_t READ_ISR = 0x03;
}  // namespace pic

class Pic8259 : public IoDevice {
 public:
  explicit Pic8259(std::uint8_t vectorBase, std::uint8_t mask);

  std::uint8_t read(std::uint16_t offset) override;
  void write(std::uint16_t offset, std::uint8_t value) override;

  // The level of input line `ir` (0..7). A request latches on the rising edge.
  void setLevel(int ir, bool high);

  // The highest-priority request that may go to the CPU now (masked and blocked by an
  // equal or higher one in service are not), or -1.
  int deliverable() const;
  // INTA: moves request `ir`, the level deliverable() answered, to in-service and answers
  // its vector.
  std::uint8_t acknowledge(int ir);

  // The INT output: a request is deliverable. `pin` is told each time it changes.
  bool intOutput() const { return int_; }
  using OutputPin = void (*)(void* context, bool high);
  void connectInt(OutputPin pin, void* context);

  std::uint8_t irr() const { return irr_; }
  std::uint8_t isr() const { return isr_; }
  std::uint8_t imr() const { return imr_; }

 private:
  void command(std::uint8_t value);
  void endOfInterrupt(int level);  // -1: the highest in service
  void updateInt();                // rebuilds the INT output from the state

  std::uint8_t vectorBase_;
  std::uint8_t irr_ = 0;  // requests latched on a rising edge and still raised
  std::uint8_t isr_ = 0;  // acknowledged, not yet ended by an EOI
  std::uint8_t imr_;
  std::uint8_t level_ = 0;  // input lines as the devices drive them
  bool readIsr_ = false;    // OCW3: what the command port reads
  // Initialisation: which ICW the next data-port write is (0 = none pending).
  int icwStep_ = 0;
  bool needIcw3_ = false;
  bool needIcw4_ = false;
  bool int_ = false;
  OutputPin pin_ = nullptr;
  void* pinContext_ = nullptr;
};

}  // namespace pc::hw
