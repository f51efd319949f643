#include <gtest/gtest.h>

#include "platform/net.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using namespace std::chrono_literals;

TEST(LauncherPlatform, StartCheckAndEndAProcess) {
#ifdef _WIN32
  // ping waits a second between its tries: a harmless program that runs long enough.
  const auto pid = platform::start_process("C:\\Windows\\System32\\ping.exe", {"-n", "60", "127.0.0.1"});
#else
  const auto pid = platform::start_process("/bin/sleep", {"30"});
#endif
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
