// Setup over real files in a temporary game folder: the connected test, safe writes of the mod's
// settings, the web target, mod problems over hand-made logs, and finding the game folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "base/settings.h"
#include "lib/fake_game.h"
#include "setup/setup.h"
#include "setup/toml_json.h"
#include "support/test_support.h"
#include "util/files.h"

namespace quenlow::setup {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedDataDir;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_text;

// This text counts as connected although its target is called "mine" and its url has no trailing
// slash: the match goes by url and token, not by the target's name. TOKEN and port 8270 must stay
// the same as the values the fixture below sets up.
constexpr const char* CONNECTED =
    "[sync]\nmissions = true\nresources = true\nprofile = true\nofficer = true\n"
    "[sync.targets.mine]\nurl = 'http://127.0.0.1:8270'\ntoken = 'TOKEN'\n";

// Gives each test a fake game folder and a data folder under one temporary folder, with nothing
// stored in the app's settings. Tests write the mod's settings and log themselves, call the setup
// functions, then look at the files left on disk.
class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file ends with a line feed, while the settings expect token = 'TOKEN', so the line end
    // must not become part of the token.
    write_text(data_dir() / "token.txt", "TOKEN\n");
    // Spaces, quotes and letters beyond ASCII in the game folder's path (Windows allows no double quotes).
#ifdef _WIN32
    game_ = tmp_.path() / files::from_utf8("My 'Games' Ünd Spiele") / "game";
#else
    game_ = tmp_.path() / files::from_utf8("My \"Games\" Ünd Spiele") / "game";
#endif
    // Without settings and log, a test starts from a known state; the one for a missing settings
    // file depends on this.
    tools::write_fake_game(game_, {.settings = false, .log = false});
  }
  fs::path data_dir() const { return tmp_.path() / "data"; }
  fs::path settings_file() const { return game_ / MOD_SETTINGS; }
  void write_settings(const std::string& text) { write_text(settings_file(), text); }
  // Directory iteration has no fixed order, so an index into this list means something only while
  // it holds exactly one backup.
  std::vector<fs::path> backups() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(game_))
      if (files::utf8(e.path().filename()).starts_with("community_patch_settings.toml.bak-")) out.push_back(e.path());
    return out;
  }
  // Gives null while no folder is stored, which is how the refusal tests show that connect didn't
  // remember the folder.
  Json stored_game_dir() const { return settings::load().value("game_dir", Json()); }

  // Members are built in this order and destroyed in reverse. tmp_ has to come first, since data_
  // takes its path from it and must be gone before the temporary folder is.
  TempDir tmp_;
  ScopedDataDir data_{tmp_.path() / "data", 8270};
  ScopedEnv no_local_app_data_{"LOCALAPPDATA", std::nullopt};
  fs::path game_;
};

TEST_F(Setup, ConnectedNeedsOurUrlAndTokenAndTheKeySwitchesAsTrueBooleans) {
  // There is no officer switch in this base, and the first case built on it still counts as
  // connected: officer isn't one of the switches needed here. The other cases on this base differ
  // in one point each, port 8271 or the token OTHER, so a failure names its cause.
  const std::string base = "[sync]\nmissions = true\nresources = true\nprofile = true\n";
  const std::vector<std::pair<std::string, bool>> cases = {
      {CONNECTED, true},
      {base + "[sync.targets.x]\nurl = 'http://127.0.0.1:8270///'\ntoken = 'TOKEN'\n", true},
      {base + "[sync.targets.x]\nurl = 'http://127.0.0.1:8271/'\ntoken = 'TOKEN'\n", false},
      {base + "[sync.targets.x]\nurl = 'http://127.0.0.1:8270/'\ntoken = 'OTHER'\n", false},
      {"[sync]\nmissions = 'true'\nresources = true\nprofile = true\n[sync.targets.x]\nurl = "
       "'http://127.0.0.1:8270/'\ntoken = 'TOKEN'\n",
       false},
      {"[sync]\nmissions = true\nresources = 1\nprofile = true\n[sync.targets.x]\nurl = "
       "'http://127.0.0.1:8270/'\ntoken = 'TOKEN'\n",
       false},
      {"[sync]\nmissions = true\n[sync.targets.x]\nurl = 'http://127.0.0.1:8270/'\ntoken = 'TOKEN'\n", false},
      {std::string(CONNECTED) + "[sync]\n", false},  // not TOML: a table defined twice
      {std::string("\xff\xfe") + CONNECTED, false},   // not UTF-8
  };
  // One settings file is overwritten for each case, so connected() has to read it anew on each
  // call; an answer remembered from the case before would fail here.
  for (const auto& [text, want] : cases) {
    write_settings(text);
    EXPECT_EQ(connected(game_), want) << text;
  }
  fs::remove(settings_file());
  EXPECT_FALSE(connected(game_)) << "no settings file";
  write_settings(CONNECTED);
  EXPECT_FALSE(connected(tmp_.path())) << "not a game folder";
}

TEST_F(Setup, ConnectWritesABackupEachTimeAndStoresTheFolder) {
  write_settings(tools::fake_mod_settings(8270));
  const Json first = connect(game_);
  EXPECT_EQ(first, Json({{"ok", true}}));
  EXPECT_TRUE(connected(game_));
  EXPECT_EQ(stored_game_dir(), files::utf8(game_));
  // Kept for the comparison after the second connect. The comment and the guild_tools target
  // looked for next show that the edit works on the player's text rather than writing the file
  // afresh from parsed values.
  const std::string text = read_text(settings_file());
  EXPECT_NE(text.find("# My notes: the overlay scale"), std::string::npos);
  EXPECT_NE(text.find("[sync.targets.guild_tools]"), std::string::npos);
  EXPECT_EQ(text.find("old_local"), std::string::npos) << "the older local target goes";
  ASSERT_EQ(backups().size(), 1u);
  // The backup holds the text from before the edit, so it has to be taken before the new settings
  // are written.
  EXPECT_EQ(read_text(backups()[0]), tools::fake_mod_settings(8270));

  EXPECT_EQ(connect(game_), Json({{"ok", true}}));
  EXPECT_EQ(read_text(settings_file()), text) << "a second connect changes nothing";
  // Both backups must exist side by side, so the second may not reuse the first one's name, even
  // though the two calls follow each other at once.
  EXPECT_EQ(backups().size(), 2u) << "but leaves one more backup";
}

TEST_F(Setup, ConnectWithoutASettingsFileCreatesOne) {
  EXPECT_EQ(connect(game_), Json({{"ok", true}}));
  // There was no earlier file to copy, so a missing backup is right here and not a failure.
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(connected(game_));
}

TEST_F(Setup, RefusedWritesLeaveTheFileByteForByte) {
  struct Bad {
    const char* what;
    std::string text;
    const char* error_start;
    // Whether a backup is expected although the write is refused. Text that won't parse or isn't
    // UTF-8 is refused after the copy was made, a file over the size limit before it.
    bool backup;
  };
  // In the first case the broken part is the player's own: [other] stands twice before the edit,
  // so the edited text can't parse either. The huge file is one byte over the limit, which is
  // where 2097153 in the message comes from: 2097152 + 1.
  const std::vector<Bad> cases = {
      {"an edit that wouldn't parse (a table twice)", "[other]\na = 1\n[other]\nb = 2\n",
       "Couldn't update the settings safely (", true},
      {"not UTF-8", "[sync]\nname = \"caf\xe9\"\n", "community_patch_settings.toml isn't UTF-8 text", true},
      {"huge", std::string(MAX_SETTINGS_BYTES + 1, '#'), "community_patch_settings.toml is 2097153 bytes", false},
  };
  for (const Bad& c : cases) {
    // Backups of the case before are cleared, so the count below belongs to this case alone.
    for (const auto& b : backups()) fs::remove(b);
    write_settings(c.text);
    const Json answer = connect(game_);
    EXPECT_EQ(answer["ok"], false) << c.what;
    // The empty default turns an answer without an error text into a failed check instead of an
    // exception.
    EXPECT_TRUE(answer.value("error", "").starts_with(c.error_start)) << c.what << ": " << answer.dump();
    EXPECT_TRUE(answer.value("error", "").ends_with("the manual option instead.")) << c.what;
    EXPECT_EQ(read_text(settings_file()), c.text) << c.what;
    EXPECT_EQ(backups().size(), c.backup ? 1u : 0u) << c.what;
    // The folder is stored only when connect succeeds; a refusal must not leave the app pointing
    // at a folder it didn't set up.
    EXPECT_TRUE(stored_game_dir().is_null()) << c.what;
  }

  const Json outside = connect(tmp_.path());
  EXPECT_EQ(outside, Json({{"ok", false}, {"error", "That folder doesn't contain prime.exe (the game)."}}));
  EXPECT_EQ(connect(fs::path())["ok"], false);
}

// The edit goes line by line: a line that only looks like the sync header or a switch, inside a
// multi-line text, used to be edited too, and the result still parsed with another setting changed.
TEST_F(Setup, AnEditThatWouldChangeOtherSettingsIsRefused) {
  // In the first text the [sync] inside the quoted value of a comes first, so a line-by-line edit
  // would take it for the table and turn the missions line below it to true. That changes the
  // value of a, while the result is still valid TOML. The second text does the same with a switch
  // line inside note.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a text outside the sync table holding a header line",
       "a = '''\n[sync]\nmissions = false\n'''\n[sync]\nlogging = false\n"},
      {"a text in the sync table holding a switch line", "[sync]\nnote = \"\"\"\nmissions = false\n\"\"\"\n"},
  };
  for (const auto& [what, text] : cases) {
    for (const auto& b : backups()) fs::remove(b);
    write_settings(text);
    // The text has to be valid before the edit, or the refusal could come from the parse check and
    // the test would prove nothing about the scope check.
    ASSERT_TRUE(parse_toml(text)) << what;
    const Json answer = connect(game_);
    EXPECT_EQ(answer["ok"], false) << what;
    EXPECT_TRUE(answer.value("error", "").starts_with("Couldn't update the settings safely (the change would also "
                                                      "touch other settings"))
        << what << ": " << answer.dump();
    EXPECT_EQ(read_text(settings_file()), text) << what;
    EXPECT_TRUE(stored_game_dir().is_null()) << what;
  }
  // What the edit owns may change: the switches, its target, older local targets dropped whole.
  const Json before = *parse_toml(CONNECTED);
  // The real edit of CONNECTED drops the target "mine", which has our url, and writes one under
  // TARGET_NAME. Both changes have to be accepted, or connect would refuse its own work.
  EXPECT_TRUE(_edit_in_scope(CONNECTED, *parse_toml(_edit_settings(CONNECTED)), {TARGET_NAME, true}));
  Json other_target = before;
  other_target["sync"]["targets"]["someone"] = Json{{"url", "x"}};
  EXPECT_FALSE(_edit_in_scope(CONNECTED, other_target, {TARGET_NAME, true}));
  // missions is one of the edit's own switches, yet a result with it set to false is refused:
  // owning a switch doesn't cover turning it off.
  Json switch_off = before;
  switch_off["sync"]["missions"] = false;
  EXPECT_FALSE(_edit_in_scope(CONNECTED, switch_off, {TARGET_NAME, true}));
}

#ifndef _WIN32
TEST_F(Setup, AReadOnlySettingsFileIsLeftAlone) {
  write_settings("[sync]\n");
  // All three write bits go, for owner, group and others. The folder stays writable, and on POSIX
  // systems a rename can replace a read-only file there, so the refusal can't be left to a failing
  // write. One backup is still expected, as the copy comes before the refusal.
  fs::permissions(settings_file(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const Json answer = connect(game_);
  fs::permissions(settings_file(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_NE(answer["error"].get<std::string>().find("read-only"), std::string::npos);
  EXPECT_EQ(read_text(settings_file()), "[sync]\n");
  EXPECT_EQ(backups().size(), 1u);
}
#endif

TEST_F(Setup, WebTargetIsCheckedWrittenAndRemoved) {
  write_settings(CONNECTED);
  // One fault each: http instead of https, a token that doesn't start with tsy_, and a single
  // quote in the url or in the token. The values are written between single quotes, and TOML has
  // no escape inside those, so a quote would end the value early.
  for (const auto& [url, token] : std::vector<std::pair<std::string, std::string>>{
           {"http://web.example/s", "tsy_a"}, {"https://web.example/s", "abc_a"}, {"https://web.example/'s", "tsy_a"},
           {"https://web.example/s", "tsy_'a"}}) {
    EXPECT_EQ(connect_web(game_, url, token),
              Json({{"ok", false}, {"error", "The website sent an unexpected sync link."}}));
  }
  EXPECT_EQ(read_text(settings_file()), CONNECTED);
  EXPECT_TRUE(backups().empty()) << "a refused link touches nothing";

  EXPECT_EQ(web_connected(game_), std::nullopt);
  EXPECT_EQ(connect_web(game_, "https://web.example/s", "tsy_abc"), Json({{"ok", true}}));
  EXPECT_EQ(web_connected(game_), "https://web.example/s");
  EXPECT_TRUE(connected(game_)) << "the local target stays";
  EXPECT_EQ(disconnect_web(game_), Json({{"ok", true}}));
  EXPECT_EQ(web_connected(game_), std::nullopt);
  EXPECT_TRUE(connected(game_));
  // Counted after the first removal, so the second call is measured alone: with no web target left
  // it answers ok and makes no backup.
  const size_t made = backups().size();
  EXPECT_EQ(disconnect_web(game_), Json({{"ok", true}}));
  EXPECT_EQ(backups().size(), made) << "nothing to remove: nothing written";

  write_settings("[sync.targets.vantry_web]\nurl = 'https://x'\ntoken = ''\n");
  EXPECT_EQ(web_connected(game_), std::nullopt) << "an empty token";
}

TEST_F(Setup, ModProblemsInOrder) {
  using namespace std::chrono;
  // Without the mod's DLL the list has to open with "missing".
  fs::remove(game_ / MOD_DLL);
  write_settings(
      "[sync]\nofficers = true\n[sync.targets.hollin]\nurl = 'http://127.0.0.1:8270/'\ntoken = 'TOKEN'\n"
      "[sync.targets.b]\nurl = 'https://b.example/x'\n[sync.targets.a]\nurl = 'https://a.example'\n"
      "[sync.targets.a2]\nurl = 'a.example/y'\n[sync.targets.odd]\nurl = '/only/path'\n"
      "[sync.targets.vantry_web]\nurl = 'https://web'\n");
  // A second before the start: counted; at the start, or to another target: not.
  const auto started = system_clock::now();
  // The stamps are made from the clock at run time, in the local form the log uses, so the test
  // doesn't depend on the date or time zone.
  const std::string before = local_stamp(started - seconds(1)), at = local_stamp(started);
  write_text(game_ / MOD_LOG, "[" + before + ".5] [error] SYNC-UPLOAD - hollin (missions): Could not connect\n[" +
                                  before + "] SYNC-UPLOAD - b (x): Could not connect\n[" + at +
                                  "] SYNC-UPLOAD - hollin (x): Could not connect\n");
  const Json problems = mod_problems(game_, true, started);
  std::vector<std::string> kinds;
  for (const Json& p : problems) kinds.push_back(p["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"missing", "officer_off", "missed", "targets"}));
  EXPECT_EQ(problems[0]["level"], "serious");
  EXPECT_EQ(problems[2]["text"],
            "The game sent 1 update while this app wasn't running, and the mod doesn't send them again. Close and "
            "reopen the game to catch up: it sends everything when you log in.");
  EXPECT_EQ(problems[3]["hosts"], Json({"a.example", "b.example", "odd"}));
  EXPECT_NE(problems[3]["text"].get<std::string>().find("sends your account data to a.example, b.example, odd,"),
            std::string::npos);
  EXPECT_FALSE(problems[1].contains("hosts"));

  // Not running: neither the missing mod nor missed uploads; no start time: no missed uploads.
  EXPECT_EQ(mod_problems(game_, false, started).size(), 2u);
  // Three remain without a start time: missing, officer_off and targets. Missed uploads need a
  // moment to compare the log's stamps with.
  EXPECT_EQ(mod_problems(game_, true, std::nullopt).size(), 3u);
  EXPECT_EQ(mod_problems(tmp_.path(), true, started), Json::array()) << "not a game folder";
  EXPECT_EQ(mod_problems(std::nullopt, true, started), Json::array());

  // A target's own officer switch counts before the sync table's; broken settings count as empty.
  write_settings("[sync]\nofficer = false\n[sync.targets.hollin]\nofficer = true\n");
  EXPECT_EQ(mod_problems(game_, false, std::nullopt), Json::array());
  write_settings("[sync\nnot toml");
  EXPECT_EQ(mod_problems(game_, false, std::nullopt), Json::array());
}

TEST_F(Setup, MissedSyncsCountsFailedUploadsToOurTargetsBeforeTheCutOff) {
  const fs::path log = game_ / MOD_LOG;
  write_text(log,
             "[2026-12-15 10:00:00.001] [error] SYNC-UPLOAD - hollin (missions): Could not connect to host\n"
             "[2026-12-15 10:00:01] x SYNC-UPLOAD - my-local (a): timeout, Could not connect\r\n"
             "[2026-12-15 10:00:02] SYNC-UPLOAD - hollin (a): 200 OK\n"
             "[2026-12-15 10:00:03] SYNC-UPLOAD - other (a): Could not connect\n"
             "[2026-12-15 10:00:04 SYNC-UPLOAD - hollin (a): Could not connect\n"
             "  [2026-12-15 10:00:05] SYNC-UPLOAD - hollin (a): Could not connect\n"
             "[2026-12-15 10:00:06] SYNC-UPLOAD - hollin: Could not connect\n"
             "\xff\xfe garbage \xc3\n"
             "[2026-12-15 10:00:07] SYNC-UPLOAD - hollin (a): Could not connect\n"
             "[2026-12-15 10:00:08] SYNC-UPLOAD - hollin (a): Could not connect\n");
  const std::vector<std::string> ours = {"hollin", "my-local"};
  // Counted are the lines stamped 10:00:00.001, 10:00:01 and 10:00:07. The one at 10:00:08 equals
  // the cut-off and is left out, as the cut-off is exclusive; with the later cut-off below it
  // makes four. The rest fail on form or content: a 200 answer, a foreign target, no closing
  // bracket, leading blanks, no part in parentheses, or bytes that aren't UTF-8.
  EXPECT_EQ(missed_syncs(log, ours, "2026-12-15 10:00:08"), 3);
  EXPECT_EQ(missed_syncs(log, ours, "2026-12-15 10:00:00"), 0);
  EXPECT_EQ(missed_syncs(log, ours, "2027-01-01 00:00:00"), 4);
  EXPECT_EQ(missed_syncs(log, {}, "2027-01-01 00:00:00"), 0);
  EXPECT_EQ(missed_syncs(game_ / "missing.log", ours, "2027-01-01 00:00:00"), 0);

  // Only the log's last 4,000,000 bytes are read: a failure before them isn't counted.
  std::string big = "[2026-12-15 09:00:00] SYNC-UPLOAD - hollin (a): Could not connect\n";
  // The filler alone is as long as the part that is read, so reading starts inside the dots. The
  // first failure lies before that point and the last one after it, which gives 1.
  big += std::string(MAX_LOG_BYTES, '.') + "\n";
  big += "[2026-12-15 09:00:01] SYNC-UPLOAD - hollin (a): Could not connect\n";
  write_text(log, big);
  EXPECT_EQ(missed_syncs(log, ours, "2027-01-01 00:00:00"), 1);
}

TEST_F(Setup, LauncherRecordsAndTheFolderScan) {
  const fs::path launcher = tmp_.path() / "launcher";
  // Two of these records count. Blanks before the key, a carriage return and the quotes around the
  // value are dropped. TEMP_GAME_PATH and GAME_PATHS only resemble the key, an empty value is no
  // path, and the line without an equals sign and the broken bytes are skipped.
  write_text(launcher / LAUNCHER_SETTINGS,
             "[General]\n12..GAME_PATH = \"C:/Games/Vorrakine\"  \r\n"
             "12..TEMP_GAME_PATH=C:/tmp\nbroken line without equals\n\xff\xfe\n"
             "  7..GAME_PATH=" + files::utf8(game_) + "\nGAME_PATH =   \n34..GAME_PATHS = no\n");
  // Outside Windows the folder name itself contains double quotes, so only a pair around the whole
  // value may be stripped. The folder that doesn't exist adds nothing and stops nothing.
  EXPECT_EQ(launcher_game_paths({tmp_.path() / "nowhere", launcher}),
            (std::vector<fs::path>{files::from_utf8("C:/Games/Vorrakine"), game_}));

  // The stored folder, then the launcher's records; the drive scan finds prime.exe at any depth
  // below a folder named after the game.
  {
    ScopedEnv local("LOCALAPPDATA", files::utf8(tmp_.path()));
    write_text(tmp_.path() / "Vorrakine" / LAUNCHER_SETTINGS, "1..GAME_PATH=" + files::utf8(game_) + "\n");
    EXPECT_EQ(launcher_dirs().front(), tmp_.path() / "Vorrakine");
    EXPECT_EQ(find_game_dir(), game_);
  }
  const fs::path root = tmp_.path() / "Games";
  // This prime.exe is a decoy: the folder Other isn't named after the game, so the scan must pass
  // it by.
  write_text(root / "Other" / "prime.exe", "");
  write_text(root / "The Vorrakine Saga" / "x" / "default" / "game" / "prime.exe", "");
  EXPECT_EQ(scan_for_game({tmp_.path() / "missing", root}), root / "The Vorrakine Saga" / "x" / "default" / "game");
  EXPECT_EQ(scan_roots({"E:\\"}).size(), 4u);
  EXPECT_EQ(files::utf8(scan_roots({"E:\\"})[3]), "E:\\Pellmoor");

  EXPECT_FALSE(is_game_dir(fs::path()));
  EXPECT_TRUE(is_game_dir(game_));
}

TEST_F(Setup, StatusOfAFreshInstallThenAConnectedOne) {
  // The fake game is on disk, but no folder is stored and LOCALAPPDATA is unset, so status has no
  // way to it yet.
  Json s = status();
  EXPECT_EQ(s["game_dir"], nullptr);
  for (const char* key : {"game_found", "mod_installed", "settings_exists", "connected", "catalog", "synced", "complete"})
    EXPECT_EQ(s[key], false) << key;
  EXPECT_EQ(s["snippet"], snippet());
  EXPECT_EQ(s["data_dir"], files::utf8(data_dir()));
  EXPECT_TRUE(s["catalog_refresh"].is_object());

  ASSERT_EQ(connect(game_)["ok"], true);
  write_text(data_dir() / "catalog" / "version.txt", "7");
  // The answer is a snapshot, so it has to be fetched again after connect and after the catalog's
  // version file appears.
  s = status();
  EXPECT_EQ(s["game_dir"], files::utf8(game_));
  for (const char* key : {"game_found", "mod_installed", "settings_exists", "connected", "catalog"})
    EXPECT_EQ(s[key], true) << key;
  // The five parts checked above are all true, so complete must also wait for the first sync.
  EXPECT_EQ(s["complete"], false) << "no sync yet";
}

TEST_F(Setup, SnippetIsTheManualSettings) {
  // The switches are built from SYNC_KEYS, so a new key needs no change here. The url, token and
  // port come from the fixture, and the text has to match exactly because the player pastes it by
  // hand.
  EXPECT_EQ(snippet(), "[sync]\n" + [] {
    std::string s;
    for (auto k : SYNC_KEYS) s += fmt::format("{} = true\n", k);
    return s;
  }() + "\n[sync.targets.hollin]\nurl = 'http://127.0.0.1:8270/'\ntoken = 'TOKEN'\nverify_ssl = false\n");
  EXPECT_EQ(receiver_url(), "http://127.0.0.1:8270/");
}

}  // namespace
}  // namespace quenlow::setup
