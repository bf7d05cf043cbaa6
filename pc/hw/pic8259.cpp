#include "pc/hw/pic8259.hpp"

#include <bit>

namespace pc::hw {

Pic8259::Pic8259(std::uint8_t vectorBase, std::uint8_t mask)
    : vectorBase_(vectorBase), imr_(mask) {}

void Pic8259::connectInt(OutputPin pin, void* context) {
  pin_ = pin;
  pinContext_ = context;
  if (pin_) pin_(pinContext_, int_);
}

// Every change of the requests, the mask or the in-service state ends here.
void Pic8259::updateInt() {
  const bool high = deliverable() >= 0;
  if (high == int_) return;
  int_ = high;
  if (pin_) pin_(pinContext_, high);
}

std::uint8_t Pic8259::read(std::uint16_t offset) {
  if (offset == pic::DATA) return imr_;
  return readIsr_ ? isr_ : irr_;
}

void Pic8259::write(std::uint16_t offset, std::uint8_t value) {
  if (offset == pic::COMMAND) {
    command(value);
    updateInt();
    return;
  }
  switch (icwStep_) {
    case 2:  // ICW2: vector base, low three bits are the level
      vectorBase_ = static_cast<std::uint8_t>(value & 0xF8);
      icwStep_ = needIcw3_ ? 3 : (needIcw4_ ? 4 : 0);
      return;
    case 3:  // ICW3: cascade wiring, fixed on the PC
      icwStep_ = needIcw4_ ? 4 : 0;
      return;
    case 4:  // ICW4: 8086 mode, normal EOI; the PC's values are the only ones modelled
      icwStep_ = 0;
      return;
    default:
      imr_ = value;  // OCW1
      updateInt();
      return;
  }
}

void Pic8259::command(std::uint8_t value) {
  if (value & pic::ICW1) {
    // Initialisation clears the mask, the in-service state and the edge latches.
    imr_ = 0;
    isr_ = 0;
    irr_ = 0;
    readIsr_ = false;
    needIcw3_ = !(value & pic::ICW1_SINGLE);
    needIcw4_ = (value & pic::ICW1_IC4) != 0;
    icwStep_ = 2;
    return;
  }
  if (value & pic::OCW3) {
    switch (value & pic::OCW3_READ_MASK) {
      case pic::READ_IRR: readIsr_ = false; break;
      case pic::READ_ISR: readIsr_ = true; break;
      default: break;  // no change of the read register
    }
    return;  // poll and special mask modes are not used on the PC
  }
  switch (value & pic::OCW2_CMD_MASK) {
    case pic::EOI: endOfInterrupt(-1); break;
    case pic::SPECIFIC_EOI: endOfInterrupt(value & pic::OCW2_LEVEL_MASK); break;
    default: break;  // priority rotation: not used by DOS programs, not modelled
  }
}

void Pic8259::endOfInterrupt(int level) {
  if (level < 0) {
    if (isr_ == 0) return;
    level = std::countr_zero(static_cast<unsigned>(isr_));  // the highest priority in service
  }
  isr_ = static_cast<std::uint8_t>(isr_ & ~(1u << level));
}

void Pic8259::setLevel(int ir, bool high) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << ir);
  if (high) {
    if (!(level_ & bit)) irr_ |= bit;  // rising edge
    level_ |= bit;
  } else {
    // A request whose line falls before it is acknowledged is withdrawn; the next one
    // needs a new edge.
    level_ = static_cast<std::uint8_t>(level_ & ~bit);
    irr_ = static_cast<std::uint8_t>(irr_ & ~bit);
  }
  updateInt();
}

int Pic8259::deliverable() const {
  // The lowest level that is requested (unmasked) or in service decides: a request there
  // goes, one in service blocks it and every level below.
  const unsigned pending = static_cast<std::uint8_t>(irr_ & ~imr_);
  const unsigned first = pending | isr_;
  if (first == 0) return -1;
  const int level = std::countr_zero(first);
  return (isr_ >> level) & 1u ? -1 : level;
}

std::uint8_t Pic8259::acknowledge(int ir) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << ir);
  irr_ = static_cast<std::uint8_t>(irr_ & ~bit);
  isr_ |= bit;
  // The request taken was the one of highest priority: in service now, it holds off every
  // other, so the INT output falls.
  if (int_) {
    int_ = false;
    if (pin_) pin_(pinContext_, false);
  }
  return static_cast<std::uint8_t>(vectorBase_ + ir);
}

}  // namespace pc::hw
