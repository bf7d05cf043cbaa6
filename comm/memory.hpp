#pragma once
// Heap blocks for the drivers' records and rings. A failed request never stops the
// program: it answers an empty reference.
#include <cstddef>
#include <cstdint>

// Makes every failed memory request return an empty reference instead of ending the
// program. The program entry calls it before anything allocates.
void installMemoryHandler();

// size bytes, zero-filled; false and p empty when memory is short.
bool allocBuffer(void*& p, std::uint16_t size);
// Gives back size bytes when p is not empty and empties p; an empty p is left alone.
void freeBuffer(void*& p, std::uint16_t size);

template <class T>
bool allocBuffer(T*& p, std::uint16_t size) {
  void* raw = nullptr;
  const bool ok = allocBuffer(raw, size);
  p = static_cast<T*>(raw);
  return ok;
}
template <class T>
void freeBuffer(T*& p, std::uint16_t size) {
  void* raw = p;
  freeBuffer(raw, size);
  p = static_cast<T*>(raw);
}

// low <= value <= high, unsigned.
bool inRange(std::uint16_t value, std::uint16_t low, std::uint16_t high);
