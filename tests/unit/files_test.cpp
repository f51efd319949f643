#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "util/files.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

#ifdef __linux__
// Open files of this process that have lost their last name: replaced versions not yet let go.
int deleted_files_held() {
  int held = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!ec && target.ends_with(" (deleted)")) ++held;
  }
  return held;
}
#endif

std::string version(int i) { return std::string(100'000 + i, static_cast<char>('a' + i % 26)); }

// The receiver replaces state.json while the dashboard reads it, once after each batch: no replace may
// fail for it (Windows refuses to replace a file a reader holds unless it was opened to allow that),
// and every read is one whole version.
TEST(DurableFiles, ReplacingWhileReadingNeitherFailsNorTearsAndLetsEveryOldVersionGo) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "state.json";
  files::write_atomic(target, version(0));

  std::atomic<bool> done{false};
  std::atomic<int> written{0}, reads{0}, torn{0};
  std::thread reader([&] {
    // A few reads per new version, which overlap the writer's next replace as the dashboard's do.
    for (int seen = 0; !done;) {
      if (written == seen) {
        std::this_thread::yield();
        continue;
      }
      seen = written;
      for (int k = 0; k < 4; ++k) {
        const auto text = files::read(target);
        if (!text) continue;
        ++reads;
        const int i = static_cast<int>(text->size()) - 100'000;
        if (i < 0 || *text != version(i)) ++torn;
      }
    }
  });
  int failed = 0;
  for (int i = 1; i <= 150; ++i) {
    try {
      files::write_atomic(target, version(i));
      written = i;
    } catch (const std::exception& e) {
      if (++failed == 1) ADD_FAILURE() << "version " << i << ": " << e.what();
    }
  }
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(files::read(target), version(150));
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
#ifdef __linux__
  // Old versions are closed off the writer's path; none may stay held open (space the disk never gets back).
  EXPECT_TRUE(testing::wait_until([] { return deleted_files_held() == 0; })) << deleted_files_held();
#endif
}

TEST(DurableFiles, ReadGivesWholeFilesAndNothingForWhatIsNoFile) {
  testing::TempDir dir;
  EXPECT_EQ(files::read(dir / "missing"), std::nullopt);
  EXPECT_EQ(files::read(dir.path()), std::nullopt);
  files::write_atomic(dir / "empty", "");
  EXPECT_EQ(files::read(dir / "empty"), "");
  files::write_atomic(dir / "big", version(3'000'000));
  EXPECT_EQ(files::read(dir / "big"), version(3'000'000));
}

}  // namespace
}  // namespace quenlow
