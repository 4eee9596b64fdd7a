#pragma once
// Small thread tools: an event flag, a blocking queue, a one-slot mailbox, a bounded semaphore.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace core {

// Manual-reset event flag. A wait outside this class (a poll on sockets) can be ended by a waker:
// a call that `set` makes while a waker is registered.
class Event {
 public:
  void set() {
    {
      std::lock_guard lock(m_);
      flag_ = true;
      for (const auto& [id, wake] : wakers_) wake();
    }
    cv_.notify_all();
  }
  // Registers `wake` (it must not block or touch this event); `set` calls it under the event's
  // lock, so once `remove_waker` has returned it is never called again.
  int add_waker(std::function<void()> wake) {
    std::lock_guard lock(m_);
    wakers_.emplace_back(++last_waker_, std::move(wake));
    return last_waker_;
  }
  void remove_waker(int id) {
    std::lock_guard lock(m_);
    std::erase_if(wakers_, [id](const auto& entry) { return entry.first == id; });
  }
  void clear() {
    std::lock_guard lock(m_);
    flag_ = false;
  }
  bool is_set() const {
    std::lock_guard lock(m_);
    return flag_;
  }
  // Waits until set or the timeout (seconds; negative = forever) passes; returns the flag.
  bool wait(double timeout_seconds = -1.0) {
    std::unique_lock lock(m_);
    if (timeout_seconds < 0) {
      cv_.wait(lock, [&] { return flag_; });
      return true;
    }
    return cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), [&] { return flag_; });
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool flag_ = false;
  std::vector<std::pair<int, std::function<void()>>> wakers_;
  int last_waker_ = 0;
};

// Unbounded (or bounded, capacity > 0) FIFO queue; pop waits.
template <class T>
class BlockingQueue {
 public:
  explicit BlockingQueue(std::size_t capacity = 0) : capacity_(capacity) {}
  // false when bounded and full (never blocks).
  bool try_push(T value) {
    {
      std::lock_guard lock(m_);
      if (capacity_ && items_.size() >= capacity_) return false;
      items_.push_back(std::move(value));
    }
    cv_.notify_one();
    return true;
  }
  void push(T value) {
    {
      std::lock_guard lock(m_);
      items_.push_back(std::move(value));
    }
    cv_.notify_one();
  }
  // Waits up to timeout (negative = forever); nullopt on time-out.
  std::optional<T> pop(double timeout_seconds = -1.0) {
    std::unique_lock lock(m_);
    auto ready = [&] { return !items_.empty(); };
    if (timeout_seconds < 0) cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), ready)) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    return v;
  }
  std::optional<T> try_pop() { return pop(0.0); }
  std::size_t size() const {
    std::lock_guard lock(m_);
    return items_.size();
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> items_;
  std::size_t capacity_;
};

// One-slot mailbox: a new value replaces one not yet taken.
template <class T>
class Mailbox {
 public:
  // Returns true when an older value was replaced.
  bool put(T value) {
    bool replaced;
    {
      std::lock_guard lock(m_);
      replaced = slot_.has_value();
      slot_ = std::move(value);
    }
    cv_.notify_one();
    return replaced;
  }
  std::optional<T> take(double timeout_seconds = -1.0) {
    std::unique_lock lock(m_);
    auto ready = [&] { return slot_.has_value(); };
    if (timeout_seconds < 0) cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), ready)) return std::nullopt;
    std::optional<T> v = std::move(slot_);
    slot_.reset();
    return v;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<T> slot_;
};

// Counting semaphore with an upper bound; releasing past the bound throws std::logic_error
// (Python's BoundedSemaphore raises ValueError there).
class BoundedSemaphore {
 public:
  explicit BoundedSemaphore(int count) : count_(count), bound_(count) {}
  bool try_acquire() {
    std::lock_guard lock(m_);
    if (count_ == 0) return false;
    --count_;
    return true;
  }
  bool acquire(double timeout_seconds = -1.0) {
    std::unique_lock lock(m_);
    auto ready = [&] { return count_ > 0; };
    if (timeout_seconds < 0) cv_.wait(lock, ready);
    else if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds), ready)) return false;
    --count_;
    return true;
  }
  void release() {
    {
      std::lock_guard lock(m_);
      if (count_ >= bound_) throw std::logic_error("Semaphore released too many times");
      ++count_;
    }
    cv_.notify_one();
  }
  int available() const {
    std::lock_guard lock(m_);
    return count_;
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  int count_;
  const int bound_;
};

}  // namespace core
