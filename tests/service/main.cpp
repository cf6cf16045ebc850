#include <gtest/gtest.h>

#include "net/Http.h"

int main(int argc, char** argv) {
  // libcurl's global set-up, once, before the tests start any thread.
  korvana::HttpGlobalInit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
