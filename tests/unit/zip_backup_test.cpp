// ZIP archives written and read back through libzip, and the data backup built from a data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/backup.h"
#include "support/test_support.h"
#include "util/files.h"
#include "util/zip.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_of(const std::vector<zip::Entry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

TEST(Zip, RoundTrip) {
  std::string binary;
  for (int64_t i = 0; i < 300000; ++i) binary.push_back(static_cast<char>((i * 7919) % 251));
  const std::string repetitive(200000, 'a');
  const std::vector<zip::Entry> entries = {
      {"state.json", R"({"records":{}})"},
      {"empty.json", ""},
      {"Kommandør Ærin's notes (copy).jsonl", "line 1\nline 2\n"},
      {"名前 with spaces.json", "{}"},
      {"binary.bin", binary},
      {"big.json", repetitive},
  };
  const std::string archive = zip::write(entries);
  ASSERT_EQ(archive.substr(0, 2), "PK");
  // Deflate, not stored: the repetitive entry shrinks the archive far below the input.
  EXPECT_LT(archive.size(), binary.size() + repetitive.size() / 10);

  const auto back = zip::read(archive);
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].name, entries[i].name);
    EXPECT_TRUE(back[i].data == entries[i].data) << entries[i].name;
  }
}

TEST(Zip, EmptyArchiveAndFailures) {
  const std::string empty = zip::write({});
  EXPECT_EQ(empty.size(), 22u);  // the end record alone
  EXPECT_TRUE(zip::read(empty).empty());

  EXPECT_THROW(zip::write({{"same.json", "1"}, {"same.json", "2"}}), std::runtime_error);
  EXPECT_THROW(zip::read("this is no archive"), std::runtime_error);
  std::string cut = zip::write({{"a.json", std::string(5000, 'x')}});
  cut.resize(cut.size() / 2);
  EXPECT_THROW(zip::read(cut), std::runtime_error);
}

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"state.json", "settings.json", "sync_log.jsonl", "sync_log.1.jsonl", "history.jsonl",
                             "user_gates.json", "promo_feed.json", "Ærin's.json", "token.txt", "hud_token.txt",
                             "state.tmp", "app.log", "window.pid", "notes.json.bak", "JSON"})
      testing::write_text(dir() / files::from_utf8(name), std::string("content of ") + name);
    testing::write_text(dir() / "catalog" / "version.txt", "7.1");
    testing::write_text(dir() / "catalog" / "summary.json", "[]");
    fs::create_directories(dir() / "folder.json");  // a folder, though its name ends in .json
    std::error_code ec;  // no links where the system refuses them
    fs::create_symlink(dir() / "state.json", dir() / "linked.json", ec);
  }
  fs::path dir() const { return tmp_.path(); }

  testing::TempDir tmp_{"quenlow-backup"};
};

TEST_F(Backup, TakesTheJsonFilesDirectlyInside) {
  const std::vector<std::string> want = {"history.jsonl", "promo_feed.json", "settings.json",  "state.json",
                                         "sync_log.1.jsonl", "sync_log.jsonl", "user_gates.json", "Ærin's.json"};
  EXPECT_EQ(backup::backup_names(dir()), want);

  const auto entries = zip::read(backup::export_zip(dir()));
  EXPECT_EQ(names_of(entries), want);
  for (const auto& e : entries) EXPECT_EQ(e.data, "content of " + e.name);
}

TEST_F(Backup, FileThatVanishedIsLeftOut) {
  // Listed, then gone before it is read: the archive holds what could be read.
  const auto entries = zip::read(backup::zip_files(dir(), {"gone.json", "state.json"}));
  EXPECT_EQ(names_of(entries), std::vector<std::string>{"state.json"});
}

// A name libzip refuses (a control character, bytes that aren't UTF-8) used to fail the whole
// export; such a file is left out and the rest is backed up.
TEST(BackupFolder, NamesAnArchiveCantHoldAreLeftOutNotFatal) {
  const std::vector<std::pair<std::string, bool>> names = {
      {"plain.json", true},          {"caf\xc3\xa9.json", true},  {"\xf0\x9f\x98\x80.jsonl", true},
      {"bell\x07.json", false},      {"tab\t.json", false},       {"del\x7f.json", false},
      {"\xff\xfe.json", false},      {"\xc0\xaf.json", false},    {"\xed\xa0\x80.json", false},
      {"\xf4\x90\x80\x80.json", false}, {"\xc2\x85.json", false}, {"cut\xc3.json", false},
  };
  for (const auto& [name, storable] : names) EXPECT_EQ(zip::storable_name(name), storable) << name;
#ifndef _WIN32  // names of any bytes exist only here
  testing::TempDir tmp("quenlow-backup-names");
  std::vector<std::string> want;
  for (const auto& [name, storable] : names) {
    testing::write_text(tmp.path() / name, name);
    if (storable) want.push_back(name);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(backup::backup_names(tmp.path()), want);
  const auto entries = zip::read(backup::export_zip(tmp.path()));
  EXPECT_EQ(names_of(entries), want);
#endif
}

TEST(BackupFolder, MissingOrEmptyFolder) {
  testing::TempDir tmp("quenlow-backup-empty");
  EXPECT_TRUE(zip::read(backup::export_zip(tmp.path())).empty());
  EXPECT_TRUE(zip::read(backup::export_zip(tmp.path() / "missing")).empty());
}

}  // namespace
}  // namespace quenlow
