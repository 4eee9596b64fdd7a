// The end-to-end test program; started with "--worker" by the worker session, it is the worker.
#include <gtest/gtest.h>

#include "e2e_worker.h"

int main(int argc, char** argv) {
  if (e2e::is_worker(argc, argv)) return e2e::worker_main(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
