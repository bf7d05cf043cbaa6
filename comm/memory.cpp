// Heap blocks that answer an empty reference instead of ending the program.
#include "comm/memory.hpp"

#include <cstring>
#include <new>

std::size_t heapUsed = 0;
std::size_t heapLimit = static_cast<std::size_t>(-1);

void installMemoryHandler() {
  // Without a new-handler a failed nothrow request answers nullptr at once instead of
  // looping on a handler that cannot free anything.
  std::set_new_handler(nullptr);
}

bool allocBuffer(void*& p, std::uint16_t size) {
  p = nullptr;
  if (heapLimit < heapUsed || size > heapLimit - heapUsed) return false;
  // A zero-byte request still gets a block of its own so that "not empty" means "taken".
  p = ::operator new(size == 0 ? 1 : size, std::nothrow);
  if (p == nullptr) return false;
  std::memset(p, 0, size);
  heapUsed += size;
  return true;
}

void freeBuffer(void*& p, std::uint16_t size) {
  if (p == nullptr) return;
  ::operator delete(p);
  p = nullptr;
  heapUsed = heapUsed >= size ? heapUsed - size : 0;
}

bool inRange(std::uint16_t value, std::uint16_t low, std::uint16_t high) {
  return low <= value && value <= high;
}
