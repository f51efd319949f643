/*
 * Checks how data paths and ports are worked out, how an old data folder is copied to a new one,
 * and how the token and settings files behave on disk. The path tests hand paths::compute a
 * made-up environment, and the migration tests pass both folders to migrate_data_dir directly. The
 * settings functions take no path, so their tests need a ScopedDataDir alive before the first
 * call. Each test works in its own TempDir, so none depends on files left by another.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "base/paths.h"
#include "base/settings.h"
#include "support/test_support.h"
#include "util/files.h"

namespace quenlow {
namespace {

using testing::read_text;
using testing::ScopedDataDir;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

paths::Inputs inputs(std::map<std::string, std::string> env, bool packaged, const fs::path& src = "/src") {
  paths::Inputs in;
  // The map is captured by value because the lambda outlives this call inside the returned Inputs.
  // A name missing from the map gives nullopt and a name mapped to "" gives an empty string, so
  // tests can tell unset from empty.
  in.env = [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  in.packaged = packaged;
  in.source_dir = src;
  in.executable_dir = "/opt/quenlow";
  return in;
}

TEST(Paths, DataFolderChoice) {
  TempDir tmp;
  // HOLLIN_DATA wins and nothing under LOCALAPPDATA is looked at or created.
  fs::create_directories(tmp / "local" / "Hollin");
  auto p = paths::compute(
      inputs({{"HOLLIN_DATA", (tmp / "mine").string()}, {"LOCALAPPDATA", (tmp / "local").string()}}, true));
  EXPECT_EQ(p.DATA, tmp / "mine");
  // A Hollin folder is there to be copied, so a missing Tessary shows that the override kept
  // compute from starting a migration.
  EXPECT_FALSE(fs::exists(tmp / "local" / "Tessary"));
  EXPECT_EQ(p.STATE_FILE, tmp / "mine" / "state.json");
  EXPECT_EQ(p.SYNC_LOG, tmp / "mine" / "sync_log.jsonl");
  EXPECT_EQ(p.CATALOG, tmp / "mine" / "catalog");

  // Run from source: data/ in the source tree; an empty HOLLIN_DATA counts as unset.
  auto src = paths::compute(inputs({{"HOLLIN_DATA", ""}}, false, tmp / "tree"));
  EXPECT_EQ(src.DATA, tmp / "tree" / "data");
  // Run from source, the app's own files are found under source_dir; the packaged case below takes
  // them from executable_dir instead.
  EXPECT_EQ(src.TRIGGERS_FILE, tmp / "tree" / "app" / "dashboard" / "storyline_triggers.json");

  // Packaged: the new folder under LOCALAPPDATA.
  auto packaged = paths::compute(inputs({{"LOCALAPPDATA", (tmp / "empty").string()}}, true));
  EXPECT_EQ(packaged.DATA, tmp / "empty" / "Tessary");
  EXPECT_EQ(packaged.APP_DIR, fs::path("/opt/quenlow"));
}

TEST(Paths, PortVariables) {
  // A null value means the variable is unset. Unset and empty give the default and outer spaces
  // are trimmed, but the rest must be a whole number: "80x" is refused, not read as 80. 0 and
  // 70000 fall outside the port range 1 to 65535.
  struct Case {
    const char* value;
    int expected;  // 0: the program can't start
  } cases[] = {{nullptr, 8270}, {"", 8270}, {"9000", 9000}, {" 9001 ", 9001}, {"abc", 0},
               {"80x", 0},      {"-1", 0},  {"0", 0},       {"70000", 0},     {"12.5", 0}};
  for (const auto& c : cases) {
    std::optional<std::string> v;
    if (c.value) v = c.value;
    if (c.expected) {
      EXPECT_EQ(paths::port_from(v, "VRK_RECEIVER_PORT", 8270), c.expected) << c.value;
    } else {
      // EXPECT_THROW would not show the message, and the message has to name the variable so the
      // user knows which one to correct.
      try {
        paths::port_from(v, "VRK_RECEIVER_PORT", 8270);
        ADD_FAILURE() << "accepted " << c.value;
      } catch (const paths::ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("VRK_RECEIVER_PORT"), std::string::npos);
      }
    }
  }
  TempDir tmp;
  auto p = paths::compute(inputs({{"HOLLIN_DATA", tmp.path().string()}, {"VRK_DASHBOARD_PORT", "9123"}}, false));
  EXPECT_EQ(p.DASHBOARD_PORT, 9123);
  // The two ports are read separately, so setting the dashboard's leaves the receiver at its
  // default.
  EXPECT_EQ(p.RECEIVER_PORT, 8270);
  EXPECT_THROW(paths::compute(inputs({{"HOLLIN_DATA", tmp.path().string()}, {"VRK_DASHBOARD_PORT", "x"}}, false)),
               paths::ConfigError);
}

TEST(Migration, CopiesOldFolderOnceAndLeavesNote) {
  TempDir tmp;
  const fs::path old_dir = tmp / "Hollin", new_dir = tmp / "Tessary";
  write_text(old_dir / "state.json", "{\"a\":1}");
  write_text(old_dir / "catalog" / "version.txt", "7");
  // Two days back, so a copy that stamped files with the current time could not match by chance.
  const auto stamp = fs::last_write_time(old_dir / "state.json") - std::chrono::hours(48);
  fs::last_write_time(old_dir / "state.json", stamp);
  // Leftovers of an interrupted copy are thrown away.
  write_text(tmp / "Tessary.migrating" / "junk.txt", "x");

  EXPECT_EQ(paths::migrate_data_dir(old_dir, new_dir), new_dir);
  EXPECT_EQ(read_text(new_dir / "state.json"), "{\"a\":1}");
  EXPECT_EQ(read_text(new_dir / "catalog" / "version.txt"), "7");
  EXPECT_EQ(fs::last_write_time(new_dir / "state.json"), stamp);
  EXPECT_FALSE(fs::exists(new_dir / "junk.txt"));
  EXPECT_FALSE(fs::exists(tmp / "Tessary.migrating"));
  // The data is copied, not moved: the old folder stays complete and only gains the note.
  EXPECT_TRUE(fs::exists(old_dir / "state.json"));
  EXPECT_EQ(read_text(old_dir / "MOVED-TO-Tessary.txt"),
            "Quenlow 1.3.0 copied the data in this folder to:\n  " + new_dir.string() +
                "\n\nThe app now uses that folder. Nothing here is used any more; you can delete this folder.\n");

  // The note stops a second copy even after the new folder was deleted.
  fs::remove_all(new_dir);
  // Relies on the note written by the first call. The new path is returned although nothing exists
  // there, so old data does not come back after the user deletes the new folder.
  EXPECT_EQ(paths::migrate_data_dir(old_dir, new_dir), new_dir);
  EXPECT_FALSE(fs::exists(new_dir));
}

TEST(Migration, BothPresentOrNoOld) {
  TempDir tmp;
  write_text(tmp / "Hollin" / "a.txt", "old");
  write_text(tmp / "Tessary" / "a.txt", "new");
  // When both folders exist the new one wins untouched, and the old one gets no note because
  // nothing was copied.
  EXPECT_EQ(paths::migrate_data_dir(tmp / "Hollin", tmp / "Tessary"), tmp / "Tessary");
  EXPECT_FALSE(fs::exists(tmp / "Hollin" / "MOVED-TO-Tessary.txt"));
  EXPECT_EQ(read_text(tmp / "Tessary" / "a.txt"), "new");
  // With no old folder the new path is returned but not created.
  EXPECT_EQ(paths::migrate_data_dir(tmp / "nothing", tmp / "Fresh"), tmp / "Fresh");
  EXPECT_FALSE(fs::exists(tmp / "Fresh"));
}

TEST(Migration, FailedCopyKeepsOldFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no owner-unreadable files";
#else
  // Root ignores permission bits, so the copy would succeed and the failure under test would not
  // happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads unreadable files";
#endif
  TempDir tmp;
  write_text(tmp / "Hollin" / "secret.txt", "x");
  fs::permissions(tmp / "Hollin" / "secret.txt", fs::perms::none);
  // On a failed copy the caller gets the old folder back and keeps working with its data. No
  // half-filled new or staging folder may remain.
  EXPECT_EQ(paths::migrate_data_dir(tmp / "Hollin", tmp / "Tessary"), tmp / "Hollin");
  EXPECT_FALSE(fs::exists(tmp / "Tessary"));
  EXPECT_FALSE(fs::exists(tmp / "Tessary.migrating"));
}

TEST(Migration, FailedRenameKeepsOldFolder) {
  TempDir tmp;
  write_text(tmp / "Hollin" / "a.txt", "x");
  // The new folder's parent is a file, so the copy can't be put in place.
  write_text(tmp / "blocker", "");
  EXPECT_EQ(paths::migrate_data_dir(tmp / "Hollin", tmp / "blocker" / "Tessary"), tmp / "Hollin");
  // The note may only follow a completed move into place. Written earlier, it would block every
  // later attempt, as the note alone stops a copy.
  EXPECT_FALSE(fs::exists(tmp / "Hollin" / "MOVED-TO-Tessary.txt"));
}

TEST(Token, CreatedOnceAndBlankReplaced) {
  TempDir tmp;
  ScopedDataDir data(tmp / "data");
  const std::string t = settings::sync_token();
  ASSERT_EQ(t.size(), 32u);
  EXPECT_EQ(t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  // The file holds the bare token, without a line break.
  EXPECT_EQ(read_text(tmp / "data" / "token.txt"), t);
  EXPECT_EQ(settings::sync_token(), t);
  EXPECT_NE(settings::sync_token(), std::string());

  // A file of only white space counts as having no token, so a new one is made and stored.
  write_text(tmp / "data" / "token.txt", "  \n\t ");
  const std::string fresh = settings::sync_token();
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, t);

  // A token typed by hand is trimmed and used as it is; the 32 characters apply to generated ones.
  write_text(tmp / "data" / "token.txt", "  handmade \n");
  EXPECT_EQ(settings::sync_token(), "handmade");
}

TEST(Settings, KeepsUnknownKeysAndNulls) {
  TempDir tmp;
  ScopedDataDir data(tmp / "data");
  EXPECT_EQ(settings::load(), Json::object());

  settings::save(Json{{"custom", {{"deep", 1}}}, {"game_dir", "C:\\Games\\VRK"}});
  // Saving merges into what is stored and returns the result, so "custom" survives a save that
  // does not name it. A null is stored as a value and does not delete its key.
  auto merged = settings::save(Json{{"pending_pair_code", nullptr}, {"window", {{"x", 1}}}});
  EXPECT_EQ(merged["custom"]["deep"], 1);
  EXPECT_TRUE(merged["pending_pair_code"].is_null());

  const Json back = settings::load();
  // Must stop the test on failure: back is const, and the const operator[] of the JSON library may
  // not be given a missing key.
  ASSERT_TRUE(back.contains("pending_pair_code"));
  EXPECT_TRUE(back["pending_pair_code"].is_null());
  EXPECT_EQ(back["game_dir"], "C:\\Games\\VRK");
  // Shallow merge: a nested object is replaced whole.
  settings::save(Json{{"window", {{"y", 2}}}});
  EXPECT_FALSE(settings::load()["window"].contains("x"));
  // Two-space indent, non-ASCII escaped; no temporary files left behind.
  settings::save(Json{{"name", "Zoë"}});
  const std::string text = read_text(tmp / "data" / "settings.json");
  EXPECT_NE(text.find("\n  \"name\": \"Zo\\u00eb\""), std::string::npos) << text;
  // Only settings.json may end in .json and whatever else is here must be .txt, so a leftover
  // temporary file fails the check.
  for (const auto& e : fs::directory_iterator(tmp / "data"))
    EXPECT_EQ(e.path().extension(), e.path().filename() == "settings.json" ? ".json" : ".txt") << e.path();
}

TEST(Settings, BrokenFileReadsEmpty) {
  TempDir tmp;
  ScopedDataDir data(tmp / "data");
  // "[1,2]" and "\"text\"" are valid JSON but not objects, and they read as empty just like text
  // that does not parse.
  for (const char* text : {"[1,2]", "not json", "", "\"text\"", "{\"a\":"}) {
    write_text(tmp / "data" / "settings.json", text);
    EXPECT_EQ(settings::load(), Json::object()) << text;
  }
  // The file still holds the cut-off "{\"a\":" from the last round; saving starts from an empty
  // object and replaces it.
  settings::save(Json{{"a", 1}});
  EXPECT_EQ(settings::load(), (Json{{"a", 1}}));
}

TEST(Settings, WriteFailureReachesCallerAndKeepsFile) {
  TempDir tmp;
  ScopedDataDir data(tmp / "data");
  settings::save(Json{{"a", 1}});
  // A folder in the way of the replace stands in for a disk that refuses the write (works as root too).
  fs::remove(tmp / "data" / "settings.json");
  write_text(tmp / "data" / "settings.json" / "blocker", "x");
  // The error has to reach the caller, since a swallowed one would look like a successful save.
  EXPECT_ANY_THROW(settings::save(Json{{"a", 2}}));
  EXPECT_EQ(read_text(tmp / "data" / "settings.json" / "blocker"), "x");
  for (const auto& e : fs::directory_iterator(tmp / "data")) EXPECT_NE(e.path().extension(), ".tmp");
}

}  // namespace
}  // namespace quenlow
