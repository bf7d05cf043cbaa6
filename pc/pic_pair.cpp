/*
 * Joins two 8259 chips into one controller with inputs 0 to 15, the slave's output feeding one
 * master input. Devices set levels through setIrq, port writes program the chips, and
 * pendingVector acknowledges the next interrupt. Each of these paths refreshes the cascade after
 * touching the slave, since the master sees only that level.
 */
#include "pc/pic_pair.hpp"

namespace pc {

PicPair::PicPair()
    : master_(picport::MASTER_VECTORS, picport::MASTER_BOOT_MASK),
      slave_(picport::SLAVE_VECTORS, picport::SLAVE_BOOT_MASK) {
  masterPort_.pair = this;
  masterPort_.chip = &master_;
  slavePort_.pair = this;
  slavePort_.chip = &slave_;
}

std::uint8_t PicPair::Port::read(std::uint16_t offset) { return chip->read(offset); }

void PicPair::Port::write(std::uint16_t offset, std::uint8_t value) {
  chip->write(offset, value);
  pair->updateCascade();
}

void PicPair::updateCascade() { master_.setLevel(picport::CASCADE_IRQ, slave_.intOutput()); }

void PicPair::setIrq(int irq, int source, bool high) {
  if (irq < 0 || irq > 15) return;
  // One bit per source (0 to 31) lets devices share an input: with sources 0 and 1 high the mask
  // is 3, and dropping 0 leaves 2, so the chip sees no change.
  const std::uint32_t bit = 1u << source;
  const bool was = sources_[irq] != 0;
  sources_[irq] = high ? (sources_[irq] | bit) : (sources_[irq] & ~bit);
  const bool now = sources_[irq] != 0;
  if (was == now) return;
  if (irq < 8) {
    master_.setLevel(irq, now);
  } else {
    slave_.setLevel(irq - 8, now);
    updateCascade();
  }
}

int PicPair::pendingVector() {
  // Runs before the chips are asked, so levels it changes count in this call.
  if (beforeDelivery_) beforeDelivery_();
  const int ir = master_.deliverable();
  if (ir < 0) return -1;
  if (ir != picport::CASCADE_IRQ) return master_.acknowledge(ir);
  const int sir = slave_.deliverable();
  if (sir < 0) return -1;  // the cascade line is kept in step, so this does not happen
  master_.acknowledge(ir);
  const std::uint8_t vector = slave_.acknowledge(sir);
  updateCascade();
  return vector;
}

void PicPair::reset() {
  // Assigned in place, so the ports' chip pointers stay valid.
  master_ = Pic8259(picport::MASTER_VECTORS, picport::MASTER_BOOT_MASK);
  slave_ = Pic8259(picport::SLAVE_VECTORS, picport::SLAVE_BOOT_MASK);
  for (std::uint32_t& s : sources_) s = 0;
}

void PicPair::attach() {
  attachIo(picport::MASTER, 2, &masterPort_);
  attachIo(picport::SLAVE, 2, &slavePort_);
}

void PicPair::detach() {
  detachIo(&masterPort_);
  detachIo(&slavePort_);
}

PicPair& picPair() {
  static auto* pair = new PicPair;  // outlives every device that drives it
  return *pair;
}

}  // namespace pc
