#pragma once
// A fixed-size ring of plain records: the line's queues and the FOSSIL's buffers. Its
// storage is neither cleared nor constructed (a record's member initialisers would write
// every element): only what was pushed is ever read, and a page of a large ring then costs
// nothing until the ring first reaches it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace pc::hw {

template <typename T>
class Ring {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                    alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                "a ring holds plain records, which its byte storage makes as they are written");

 public:
  explicit Ring(std::size_t capacity)
      : storage_(std::make_unique_for_overwrite<std::byte[]>(capacity * sizeof(T))),
        buf_(reinterpret_cast<T*>(storage_.get())),
        capacity_(capacity) {}

  std::size_t size() const { return count_; }
  std::size_t capacity() const { return capacity_; }
  std::size_t room() const { return capacity_ - count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == capacity_; }

  bool push(const T& v) {
    if (full()) return false;
    buf_[wrap(head_ + count_)] = v;
    ++count_;
    return true;
  }
  const T& front() const { return buf_[head_]; }
  const T& at(std::size_t i) const { return buf_[(head_ + i) % capacity_]; }
  T pop() {
    T v = buf_[head_];
    drop(1);
    return v;
  }
  void drop(std::size_t n) {
    if (n > count_) n = count_;
    head_ = wrap(head_ + n);
    count_ -= n;
    if (count_ == 0) head_ = 0;
  }
  void clear() { head_ = count_ = 0; }

  // The waiting elements as at most two contiguous spans (for writev).
  const T* span1(std::size_t& n) const {
    n = count_ < capacity_ - head_ ? count_ : capacity_ - head_;
    return buf_ + head_;
  }
  const T* span2(std::size_t& n) const {
    std::size_t first = 0;
    span1(first);
    n = count_ - first;
    return buf_;
  }

 private:
  // An index less than twice the capacity (head and count are each at most one): a
  // compare where a division would cost tens of cycles on every byte.
  std::size_t wrap(std::size_t i) const { return i >= capacity_ ? i - capacity_ : i; }

  std::unique_ptr<std::byte[]> storage_;
  T* buf_;
  std::size_t capacity_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace pc::hw
