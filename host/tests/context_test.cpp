/*
 * Checks what the application is started with and the thread it can be built on. The context tests
 * fix the identity, origin and window sizes, and the failures when the start page or icon is
 * missing. The thread tests check that a task gets the stack it asked for, that the caller waits
 * for it, and that a failed start is reported.
 */
#include "app/context.hpp"

#include <atomic>
#include <cstdint>

#include <gtest/gtest.h>

#include "app/window_icon.hpp"

namespace inkvoyage::app {
namespace {

TEST(Context, DescribesTheMainWindowAndItsOrigin) {
  Result<AppContext> context =
      create_context({false, false, assets::embedded_files(), window_icon()});
  if (INKVOYAGE_TEST_DEV_SERVER) {
    GTEST_SKIP() << "development builds embed nothing";
  }
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_EQ(context->identifier, "io.github.inkvoyage");
  EXPECT_EQ(context->product_name, "Inkvoyage");
  EXPECT_EQ(context->version, "1.0.0");
  EXPECT_EQ(context->trusted_origins, std::vector<std::string>{"inkvoyage://app"});
  const platform::WindowConfig &window = context->main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Inkvoyage");
  EXPECT_EQ(window.url, "inkvoyage://app/");
  EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1180, 780));
  EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(880, 560));
  EXPECT_EQ(std::make_pair(window.icon.width, window.icon.height), std::make_pair(32, 32));
}

TEST(Context, FailsWithoutTheInterfaceDocumentOrTheIcon) {
  const unsigned char pixel[4] = {};
  const platform::Icon icon{1, 1, pixel};
  Result<AppContext> no_files = create_context({false, false, {}, icon});
  ASSERT_FALSE(no_files.ok());
  EXPECT_NE(no_files.error().find("/index.html"), std::string::npos);
  // The first flag selects the development address, which needs no embedded files, so only the
  // empty icon can make this fail.
  Result<AppContext> no_icon = create_context({true, false, {}, platform::Icon{}});
  ASSERT_FALSE(no_icon.ok());
  Result<AppContext> dev = create_context({true, false, {}, icon});
  ASSERT_TRUE(dev.ok());
  EXPECT_EQ(dev->main_window.url, "http://127.0.0.1:1420/");
  EXPECT_EQ(dev->trusted_origins, std::vector<std::string>{"http://127.0.0.1:1420"});
}

// The task writes to locals of this test by reference, which works only because the call returns
// after the task has ended.
TEST(ContextThread, RunsTheTaskOnALargeStackAndWaits) {
  std::atomic<bool> ran{false};
  std::uintptr_t depth_available = 0;
  ASSERT_TRUE(run_on_thread_with_stack(context_stack_size, [&] {
                // Asks the running thread for its real stack size, rather than trusting the size
                // that was requested.
                pthread_attr_t attributes;
                pthread_getattr_np(pthread_self(), &attributes);
                std::size_t size = 0;
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
                depth_available = size;
                ran = true;
              }).ok());
  EXPECT_TRUE(ran);
  // At least, not equal, since the system may round the size up.
  EXPECT_GE(depth_available, context_stack_size);
}

TEST(ContextThread, AThreadThatCannotStartIsReportedWithTheSystemReason) {
  bool ran = false;
  // No address space can hold a stack of this size, so the thread fails to start and the task must
  // never run.
  Result<Unit> started = run_on_thread_with_stack(SIZE_MAX / 2, [&ran] { ran = true; });
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().rfind("unable to create thread with 8MiB stack: ", 0), 0u)
      << started.error();
  EXPECT_NE(started.error().find("(os error "), std::string::npos);
  EXPECT_FALSE(ran);
}

} // namespace
} // namespace inkvoyage::app
