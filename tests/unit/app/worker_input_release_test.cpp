#include "app/worker_input_release.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_input_injector.h"

namespace {

using ::testing::ElementsAre;

TEST(WorkerInputRelease, LetsGoOfTheLeftButtonAndEveryWorkerKey) {
  test_support::FakeInputInjector injector;
  app::release_worker_input(injector);
  // R, N, 1, 2, X, I, 5, Ctrl, G and Esc as scan-code key-ups.
  EXPECT_THAT(injector.events(), ElementsAre("left up", "key 0x13 flags=0x000a", "key 0x31 flags=0x000a",
                                             "key 0x02 flags=0x000a", "key 0x03 flags=0x000a", "key 0x2d flags=0x000a",
                                             "key 0x17 flags=0x000a", "key 0x06 flags=0x000a", "key 0x1d flags=0x000a",
                                             "key 0x22 flags=0x000a", "key 0x01 flags=0x000a"));
}

}  // namespace
