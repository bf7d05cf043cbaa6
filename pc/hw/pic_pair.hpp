#pragma once
// The AT's two 8259s: the master at 0x20 (IRQ 0-7, vectors 08h-0Fh) and the slave at
// 0xA0 (IRQ 8-15, vectors 70h-77h) whose INT output drives the master's IR2. The pair is
// the CPU's interrupt source.
#include <cstdint>

#include "pc/hw/interrupt_line.hpp"
#include "pc/hw/pic8259.hpp"

namespace pc::hw {

namespace picport {
constexpr std::uint16_t MASTER = 0x20;
constexpr std::uint16_t SLAVE = 0xA0;
constexpr int CASCADE_IRQ = 2;
constexpr std::uint8_t MASTER_VECTORS = 0x08;
constexpr std::uint8_t SLAVE_VECTORS = 0x70;
// As the BIOS leaves them: timer, keyboard, cascade and floppy open on the master; the
// serial IRQs masked until a driver opens them.
constexpr std::uint8_t MASTER_BOOT_MASK = 0xB8;
constexpr std::uint8_t SLAVE_BOOT_MASK = 0xFF;
}  // namespace picport

class PicPair : public InterruptSource {
 public:
  PicPair();

  // Device `source` (a bit number 0..31, one per device) drives IRQ `irq` (0..15) high or
  // low. Several devices on one IRQ are wired-OR.
  void setIrq(int irq, int source, bool high);

  int pendingVector() override;
  bool irqLevel(int irq) const { return irq >= 0 && irq < 16 && sources_[irq] != 0; }

  Pic8259& master() { return master_; }
  Pic8259& slave() { return slave_; }

  void reset();   // as at power-on: boot masks, nothing requested or in service
  void attach();  // onto the I/O bus
  void detach();

 private:
  static void cascadeChanged(void* self, bool high);
  static void masterChanged(void* self, bool high);
  void connect();

  Pic8259 master_;
  Pic8259 slave_;
  std::uint32_t sources_[16] = {};
};

// The pair of this PC.
PicPair& picPair();

}  // namespace pc::hw
