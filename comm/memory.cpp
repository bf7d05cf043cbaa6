// Heap blocks that answer an empty reference instead of ending the program.
#include "comm/memory.hpp"

#include <cstring>
#include <new>

#include "comm/comm_layer.hpp"

void installMemoryHandler() {
  // Without a new-handler a failed nothrow request answers nullptr at once instead of
  // looping on a handler that cannot free anything.
  std::set_new_handler(nullptr);
}

bool allocBuffer(void*& p, std::uint16_t size) {
  p = nullptr;
  if (comm.heapLimit < comm.heapUsed || size > comm.heapLimit - comm.heapUsed) return false;
  // A zero-byte request still gets a block of its own so that "not empty" means "taken".
  p = ::operator new(size == 0 ? 1 : size, std::nothrow);
  if (p == nullptr) return false;
  std::memset(p, 0, size);
  comm.heapUsed += size;
  return true;
}

void freeBuffer(void*& p, std::uint16_t size) {
  if (p == nullptr) return;
  ::operator delete(p);
  p = nullptr;
  comm.heapUsed = comm.heapUsed >= size ? comm.heapUsed - size : 0;
}

bool inRange(std::uint16_t value, std::uint16_t low, std::uint16_t high) {
  return low <= value && value <= high;
}
