// The thread checks behind TALVEN_ASSERT_MAIN_THREAD and TALVEN_ASSERT_RENDER_THREAD
// (compiled out of the test build, so their conditions are tested directly).
#include "platform/thread_checks.h"

#include <gtest/gtest.h>

#include <thread>

namespace thread_checks_test {

TEST(ThreadChecks, TellTheMainThreadFromARenderThread) {
  EXPECT_TRUE(talvenOnMainThread());
  EXPECT_FALSE(talvenOnRenderThread());
  {
    // An offline render on the main thread is rendering; the mark ends with its scope.
    const TalvenRenderThreadScope offline;
    EXPECT_TRUE(talvenOnRenderThread());
    EXPECT_TRUE(talvenOnMainThread());
  }
  EXPECT_FALSE(talvenOnRenderThread());
  bool main = true, render = false;
  std::thread device([&] {
    main = talvenOnMainThread();
    render = talvenOnRenderThread();
  });
  device.join();
  EXPECT_FALSE(main);
  EXPECT_TRUE(render);
}

}  // namespace thread_checks_test
