#include "core/threads.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BoundedSemaphore, ReleasePastTheBoundThrows) {
  core::BoundedSemaphore semaphore(2);
  EXPECT_THROW(semaphore.release(), std::logic_error);
  EXPECT_TRUE(semaphore.try_acquire());
  EXPECT_TRUE(semaphore.acquire(0.0));
  EXPECT_FALSE(semaphore.try_acquire());
  EXPECT_FALSE(semaphore.acquire(0.0));
  semaphore.release();
  semaphore.release();
  EXPECT_EQ(semaphore.available(), 2);
  EXPECT_THROW(semaphore.release(), std::logic_error);
  EXPECT_EQ(semaphore.available(), 2);
}

TEST(Mailbox, NewValueReplacesOneNotYetTaken) {
  core::Mailbox<std::string> box;
  EXPECT_FALSE(box.take(0.0).has_value());
  EXPECT_FALSE(box.put("first"));
  EXPECT_TRUE(box.put("second"));
  EXPECT_EQ(box.take(0.0), "second");
  EXPECT_FALSE(box.take(0.0).has_value());
  EXPECT_FALSE(box.put("third"));
}

TEST(BlockingQueue, ZeroTimeoutReturnsAtOnceAndOrderIsFifo) {
  core::BlockingQueue<int> queue;
  EXPECT_FALSE(queue.pop(0.0).has_value());
  EXPECT_FALSE(queue.try_pop().has_value());
  queue.push(1);
  queue.push(2);
  EXPECT_EQ(queue.pop(0.0), 1);
  EXPECT_EQ(queue.try_pop(), 2);
  EXPECT_EQ(queue.size(), 0u);
}

TEST(BlockingQueue, BoundedTryPushRefusesWhenFull) {
  core::BlockingQueue<int> queue(2);
  EXPECT_TRUE(queue.try_push(1));
  EXPECT_TRUE(queue.try_push(2));
  EXPECT_FALSE(queue.try_push(3));
  EXPECT_EQ(queue.pop(0.0), 1);
  EXPECT_TRUE(queue.try_push(3));
}

TEST(BlockingQueue, WaitingConsumerGetsEveryItemFromProducers) {
  core::BlockingQueue<int> queue;
  std::vector<int> seen;
  std::thread consumer([&] {
    for (int i = 0; i < 200; ++i) seen.push_back(*queue.pop());
  });
  std::thread producer_a([&] {
    for (int i = 0; i < 100; ++i) queue.push(i);
  });
  std::thread producer_b([&] {
    for (int i = 100; i < 200; ++i) queue.push(i);
  });
  producer_a.join();
  producer_b.join();
  consumer.join();
  // Every item arrives once, and each producer's items in the order pushed.
  std::vector<int> from_a, from_b;
  for (int v : seen) (v < 100 ? from_a : from_b).push_back(v);
  ASSERT_EQ(from_a.size(), 100u);
  ASSERT_EQ(from_b.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(from_a[i], i);
    EXPECT_EQ(from_b[i], 100 + i);
  }
}

TEST(Event, WaitReportsTheFlag) {
  core::Event event;
  EXPECT_FALSE(event.wait(0.0));
  std::thread setter([&] { event.set(); });
  EXPECT_TRUE(event.wait());
  setter.join();
  EXPECT_TRUE(event.is_set());
  event.clear();
  EXPECT_FALSE(event.wait(0.0));
}

// Each registered waker runs at every set; a removed one never again.
TEST(Event, SetCallsTheRegisteredWakers) {
  core::Event event;
  int first = 0;
  int second = 0;
  const int first_id = event.add_waker([&] { ++first; });
  event.add_waker([&] { ++second; });
  event.set();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  event.remove_waker(first_id);
  event.clear();
  event.set();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
