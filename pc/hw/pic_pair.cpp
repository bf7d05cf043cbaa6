/*
 * Merges device lines into IRQ levels and runs them through two cascaded controllers to the CPU. A
 * change in setIrq reaches a chip, whose output callback drives INTR; pendingVector then
 * acknowledges the winning request and answers its vector.
 */
#include "pc/hw/pic_pair.hpp"

#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/io_bus.hpp"

namespace pc::hw {

PicPair::PicPair()
    : master_(picport::MASTER_VECTORS, picport::MASTER_BOOT_MASK),
      slave_(picport::SLAVE_VECTORS, picport::SLAVE_BOOT_MASK) {
  connect();
}

// The slave's INT output drives the master's IR2; the master's drives the CPU's INTR.
void PicPair::connect() {
  slave_.connectInt(cascadeChanged, this);
  master_.connectInt(masterChanged, this);
}

void PicPair::cascadeChanged(void* self, bool high) {
  static_cast<PicPair*>(self)->master_.setLevel(picport::CASCADE_IRQ, high);
}

void PicPair::masterChanged(void*, bool high) { setIntrLine(high); }

void PicPair::setIrq(int irq, int source, bool high) {
  if (irq < 0 || irq > 15) return;
  const std::uint32_t bit = 1u << source;
  const bool was = sources_[irq] != 0;
  sources_[irq] = high ? (sources_[irq] | bit) : (sources_[irq] & ~bit);
  const bool now = sources_[irq] != 0;
  // Only the first rise and the last fall reach the chip: with sources 0 and 3 high, dropping 0
  // turns 1001b into 1000b and makes no edge.
  if (was == now) return;
  if (irq < 8) {
    master_.setLevel(irq, now);
  } else {
    slave_.setLevel(irq - 8, now);
  }
}

int PicPair::pendingVector() {
  const int ir = master_.deliverable();
  if (ir < 0) return -1;
  if (ir != picport::CASCADE_IRQ) return master_.acknowledge(ir);
  const int sir = slave_.deliverable();
  if (sir < 0) return -1;  // the cascade line is kept in step, so this does not happen
  // Both chips now hold a bit in service, so each needs its own EOI; slave input 3 at base 70h
  // answers 73h.
  master_.acknowledge(ir);
  return slave_.acknowledge(sir);
}

void PicPair::reset() {
  master_ = Pic8259(picport::MASTER_VECTORS, picport::MASTER_BOOT_MASK);
  slave_ = Pic8259(picport::SLAVE_VECTORS, picport::SLAVE_BOOT_MASK);
  for (std::uint32_t& s : sources_) s = 0;
  // The assignments above wiped the pin callbacks; connecting again also reports both outputs low,
  // which lowers INTR.
  connect();
}

void PicPair::attach() {
  attachIo(picport::MASTER, 2, &master_);
  attachIo(picport::SLAVE, 2, &slave_);
}

void PicPair::detach() {
  detachIo(&master_);
  detachIo(&slave_);
}

PicPair& picPair() {
  static auto* pair = new PicPair;  // outlives every device that drives it
  return *pair;
}

}  // namespace pc::hw
