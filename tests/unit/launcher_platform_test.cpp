#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/browser.h"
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

#ifdef __linux__
// Children of this process that have ended and were never waited for.
int zombie_children() {
  int zombies = 0;
  const std::string self = std::to_string(platform::current_pid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces, so read from its closing parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == self) ++zombies;
  }
  return zombies;
}

TEST(LauncherPlatform, ABrowserThatEndsIsNotLeftAZombie) {
  // /bin/true stands in for a browser window that is closed at once.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform::system_browser().start("/bin/true", {}));
  EXPECT_TRUE(testing::wait_until([] { return zombie_children() == 0; })) << zombie_children();
}
#endif

}  // namespace
}  // namespace quenlow
