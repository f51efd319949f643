// Start with the computer: the entry files in a temporary Startup folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system.h"
#include "base/autostart.h"
#include "util/files.h"
#include "support/test_support.h"

namespace quenlow::testing {
namespace {

// Each test gets its own TempDir, and HL_STARTUP_DIR points the autostart code at a Startup path
// inside it, so the real Startup folder stays out of the test.
class Autostart : public ::testing::Test {
 protected:
  void SetUp() override { testing::set_env("HL_STARTUP_DIR", files::utf8(startup)); }
  // The environment belongs to the whole process, so a value left set would reach later tests.
  void TearDown() override { testing::unset_env("HL_STARTUP_DIR"); }

  void touch(const char* name) { write_text(startup / name, "x"); }
  bool has(const char* name) const { return fs::exists(startup / name); }

  TempDir dir;
  // Declared after `dir`, because members initialise in declaration order and this one calls
  // dir.path(). Only the path is built; tests rely on the folder itself not existing yet.
  fs::path startup = dir.path() / "Startup";
};

TEST_F(Autostart, OnWritesTheCommandFileAndRemovesOldEntries) {
  EXPECT_FALSE(autostart::autostart_enabled());  // no folder yet
  touch("Tessary.lnk");
  touch("VRK Hollin.cmd");
  touch("Other.lnk");
  EXPECT_TRUE(autostart::set_autostart(true));
  // The whole file is compared, so the CRLF line ends and the rem line count too.
  EXPECT_EQ(read_text(startup / "Quenlow.cmd"),
            "@echo off\r\nrem Starts Quenlow in the background (sync receiver + dashboard).\r\n" +
                autostart::launch_command() + "\r\n");
  EXPECT_FALSE(has("Tessary.lnk"));
  EXPECT_FALSE(has("VRK Hollin.cmd"));
  // The cleanup goes by known names and must not empty the folder.
  EXPECT_TRUE(has("Other.lnk"));
  EXPECT_TRUE(autostart::autostart_enabled());
}

TEST_F(Autostart, OnCreatesAMissingFolder) {
  EXPECT_TRUE(autostart::set_autostart(true));
  EXPECT_TRUE(has("Quenlow.cmd"));
}

TEST_F(Autostart, OffRemovesTheEntryAndTheInstallersLink) {
  touch("Quenlow.cmd");
  touch("Quenlow.lnk");
  touch("Hollin.lnk");
  // The result is the resulting state, so false here means "off", not a failure.
  EXPECT_FALSE(autostart::set_autostart(false));
  EXPECT_FALSE(has("Quenlow.cmd"));
  EXPECT_FALSE(has("Quenlow.lnk"));
  EXPECT_FALSE(has("Hollin.lnk"));
  EXPECT_FALSE(autostart::set_autostart(false));  // and again, with nothing left
}

TEST_F(Autostart, InstallersLinkAloneReadsAsOn) {
  touch("Quenlow.lnk");
  EXPECT_TRUE(autostart::autostart_enabled());
}

TEST_F(Autostart, MigrateReplacesAnOldEntryOnce) {
  touch("Hollin.lnk");
  EXPECT_TRUE(autostart::migrate_autostart());
  EXPECT_TRUE(has("Quenlow.cmd"));
  EXPECT_FALSE(has("Hollin.lnk"));
  // The first call removed the old entry, so a second one has nothing to replace and reports
  // false.
  EXPECT_FALSE(autostart::migrate_autostart());
}

TEST_F(Autostart, MigrateWithoutOldEntriesChangesNothing) {
  EXPECT_FALSE(autostart::migrate_autostart());
  // Looking for old entries must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(startup));
  // The link under the current name is not an old entry; adding a command file beside it would
  // start the program twice.
  touch("Quenlow.lnk");
  EXPECT_FALSE(autostart::migrate_autostart());
  EXPECT_FALSE(has("Quenlow.cmd"));
}

TEST_F(Autostart, LaunchCommandStartsTheLauncherInTheBackground) {
  const std::string command = autostart::launch_command();
  // rfind with position 0 can match only at the start, which makes this a prefix test. The empty
  // quotes are the window title: without them `start` takes the quoted program path as the title.
  EXPECT_EQ(command.rfind("start \"\" \"", 0), 0u) << command;
  // A packaged build starts itself; a build from source starts the launcher beside it.
  std::string program = paths::get().packaged ? files::utf8(platform::executable_path().filename()) : "quenlow";
#ifdef _WIN32
  if (!paths::get().packaged) program += ".exe";
#endif
  const std::string tail = program + "\" --background";
  // A shorter command would make the unsigned subtraction below wrap around.
  ASSERT_GE(command.size(), tail.size());
  EXPECT_EQ(command.substr(command.size() - tail.size()), tail) << command;
}

}  // namespace
}  // namespace quenlow::testing
