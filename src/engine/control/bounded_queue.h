#pragma once
// A first-in-first-out queue of at most N values in fixed storage: pushing onto a full queue drops
// the oldest value. Used for the short histories of reel control, which must not allocate per frame.
#include <array>
#include <cstddef>

namespace engine {

template <typename T, std::size_t N>
class BoundedQueue {
 public:
  static constexpr std::size_t kCapacity = N;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() { start_ = count_ = 0; }

  // i = 0 is the oldest value.
  const T& operator[](std::size_t i) const { return items_[(start_ + i) % N]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[count_ - 1]; }

  void push_back(const T& value) {
    if (count_ == N) pop_front();
    items_[(start_ + count_) % N] = value;
    ++count_;
  }
  void pop_front() {
    start_ = (start_ + 1) % N;
    --count_;
  }

 private:
  std::array<T, N> items_{};
  std::size_t start_ = 0;
  std::size_t count_ = 0;
};

}  // namespace engine
