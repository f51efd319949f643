#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using namespace std::chrono_literals;

TEST(LauncherPlatform, StartCheckAndEndAProcess) {
  const auto pid = platform::start_process("/bin/sleep", {"30"});
  ASSERT_TRUE(pid.has_value());
  EXPECT_TRUE(platform::process_exists(*pid));
  EXPECT_TRUE(platform::end_process(*pid));
  EXPECT_TRUE(testing::wait_until([&] { return !platform::process_exists(*pid); }));
  EXPECT_FALSE(platform::end_process(*pid));
  EXPECT_FALSE(platform::start_process("/no/such/program", {}).has_value());
}

TEST(LauncherPlatform, ThreadNamesKeepTheirFullText) {
  std::string seen;
  std::thread([&] {
    platform::set_thread_name("HUD phone server");  // longer than the OS keeps
    seen = platform::current_thread_name();
  }).join();
  EXPECT_EQ(seen, "HUD phone server");
}

}  // namespace
}  // namespace quenlow
