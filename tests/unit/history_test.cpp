// The progress history: what a snapshot holds, when one is recorded, filling the history from the sync logs,
// and reading the file back (broken and unfinished lines included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/history_file.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "views/history/history.h"
#include "watcher/history.h"

namespace quenlow {
namespace {

using testing::tr;

// Resources 1 Parsteel, 2 Federation Reputation, 3 Karvan Points, 4 Federation Credits, 5 Karvan Recruit Token,
// 6 Elite Karvan Recruit Token, 7 Nowhere Points (no such faction), 8 Latinum. Missions 100-159.
class HistoryWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> names = {"Parsteel",           "Federation Reputation", "Karvan Points",
                                            "Federation Credits", "Karvan Recruit Token",  "Elite Karvan Recruit Token",
                                            "Nowhere Points",     "Latinum"};
    Json summary = Json::array(), materials = Json::array();
    for (size_t i = 0; i < names.size(); ++i) {
      summary.push_back(Json{{"id", i + 1}, {"loca_id", 100 + i}});
      materials.push_back(tr(100 + i, "resource_name", names[i]));
    }
    files_.files["summary/resource.json"] = summary;
    files_.files["translations/materials.json"] = materials;
    files_.files["translations/factions.json"] = Json::array({tr(1, "faction_name", "Alliance")});
    Json missions = Json::array();
    for (int64_t id = 100; id < 160; ++id) missions.push_back(Json{{"id", id}});
    files_.files["summary/mission.json"] = missions;
    files_.write(dirs_.paths().CATALOG);
    data::forget_catalog();
    history::forget();
  }
  void TearDown() override { history::forget(); }

  // An account: `rep` Federation reputation, `extra` more resources and missions than the named ones.
  Json state(const char* updated_at, int64_t rep, int extra = 0) const {
    Json resources = Json::object(), missions = Json::object();
    resources["1"] = Json{{"rid", 1}, {"amount", 5000.4}};
    resources["2"] = Json{{"rid", 2}, {"amount", rep}};
    resources["8"] = Json{{"rid", 8}, {"amount", 7}};
    for (int i = 0; i < extra; ++i) resources[std::to_string(1000 + i)] = Json{{"rid", 1000 + i}, {"amount", 1}};
    for (int64_t id = 100; id < 100 + std::min(extra, 60); ++id) missions[std::to_string(id)] = Json{{"mid", id}};
    missions["999"] = Json{{"mid", 999}};  // not a catalog mission
    Json s = {{"records", {{"resource", resources}, {"mission", missions}}},
              {"other", {{"profile", {{"level", 12}, {"military_might", 123456}}}}}};
    if (updated_at) s["updated_at"] = updated_at;
    return s;
  }

  std::vector<Json> lines() const {
    std::vector<Json> out;
    const auto text = files::read(dirs_.paths().DATA / "history.jsonl").value_or("");
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      out.push_back(json::try_parse(text.substr(start, end - start)));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

  testing::ModelDirs dirs_;
  testing::CatalogFiles files_;
};

TEST_F(HistoryWorld, FactionResourcesAndTheSnapshot) {
  const auto cat = data::catalog();
  const auto factions = data::faction_resources(*cat);
  EXPECT_EQ(factions->at(2), (std::pair<std::string, std::string>{"Federation", "rep"}));
  EXPECT_EQ(factions->at(3), (std::pair<std::string, std::string>{"Karvan", "rep"}));
  EXPECT_EQ(factions->at(4), (std::pair<std::string, std::string>{"Federation", "credits"}));
  EXPECT_EQ(factions->at(5), (std::pair<std::string, std::string>{"Karvan", "tokens"}));
  EXPECT_EQ(factions->at(6), (std::pair<std::string, std::string>{"Karvan", "elite"}));
  EXPECT_FALSE(factions->count(7));
  const auto names = data::faction_names(*cat);
  EXPECT_EQ(std::count(names->begin(), names->end(), "Alliance"), 0);

  const Json snap = data::progress_snapshot(*cat, state("2026-01-01T10:00:00+00:00", 400, 3), 1234);
  std::vector<std::string> keys;
  for (const auto& [k, v] : snap.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "synced_at", "ops", "mm", "missions", "research", "officers", "ships",
                                            "art", "art_levels", "rep", "res"}));
  EXPECT_EQ(snap["t"], 1234);
  EXPECT_EQ(snap["ops"], 12);
  EXPECT_EQ(snap["mm"], 123456);
  EXPECT_EQ(snap["missions"], 3);  // the unknown mission doesn't count
  EXPECT_EQ(snap["art"], 0);       // a catalog without artifacts
  EXPECT_EQ(snap["rep"], (Json{{"Federation", 400}}));
  EXPECT_EQ(snap["res"], (Json{{"Parsteel", 5000}, {"Latinum", 7}}));
}

TEST_F(HistoryWorld, RecordsAfterNewSyncsHalfAnHourApartOrWhenReputationMoves) {
  const auto cat = data::catalog();
  const int64_t t0 = 1'800'000'000;
  const struct {
    const char* what;
    Json state;
    int64_t now;
    bool recorded;
  } steps[] = {
      {"nothing synced yet", state(nullptr, 10), t0, false},
      {"the first sync", state("s1", 10), t0, true},
      {"the same sync again", state("s1", 10), t0 + 7200, false},
      {"a new sync ten minutes later", state("s2", 10), t0 + 600, false},
      {"another whose reputation moved", state("s3", 11), t0 + 900, true},
      {"a new sync 30 minutes after the last snapshot", state("s4", 11), t0 + 900 + 1800, true},
  };
  size_t written = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(history::maybe_record(*cat, s.state, s.now), s.recorded) << s.what;
    written += s.recorded;
    EXPECT_EQ(lines().size(), written) << s.what;
  }
  EXPECT_EQ(lines().back()["synced_at"], "s4");

  // A torn last line (a crash in the middle of an append): the next snapshot starts on a line of its own,
  // and a fresh process that finds the broken line records at once.
  files::append(dirs_.paths().DATA / "history.jsonl", "{\"t\": 18");
  history::forget();
  EXPECT_TRUE(history::maybe_record(*cat, state("s4", 11), t0 + 4000));
  const auto all = lines();
  ASSERT_EQ(all.size(), written + 2);
  EXPECT_TRUE(all[written].is_discarded());
  EXPECT_EQ(all.back()["t"], t0 + 4000);
  // Readers skip the broken line.
  EXPECT_EQ(data::history_snapshots()->size(), written + 1);
}

TEST_F(HistoryWorld, ReadsBackOnlyWholeLines) {
  const auto file = dirs_.paths().DATA / "history.jsonl";
  EXPECT_EQ(*data::history_snapshots(), Json::array());
  testing::write_text(file, "{\"t\":1}\n\n[1,2]\nnot json\n{\"t\":2}\n{\"t\":3");
  const auto first = data::history_snapshots();
  EXPECT_EQ(*first, Json::parse(R"([{"t":1},{"t":2}])"));
  files::append(file, ",\"ops\":4}\n{\"t\":4}\n");
  const auto second = data::history_snapshots();
  EXPECT_EQ(*second, Json::parse(R"([{"t":1},{"t":2},{"t":3,"ops":4},{"t":4}])"));
  EXPECT_EQ(data::history_snapshots(), second) << "the same list while the file is unchanged";
}

TEST_F(HistoryWorld, BackfillFromTheSyncLogs) {
  const auto data_dir = dirs_.paths().DATA;
  auto line = [](const std::string& at, const Json& payload) {
    return json::compact(Json{{"received_at", at}, {"path", "/"}, {"prime", nullptr}, {"payload", payload}}) + "\n";
  };
  auto resources = [](int from, int n) {
    Json out = Json::array();
    for (int i = from; i < from + n; ++i) out.push_back(Json{{"type", "resource"}, {"rid", i}, {"amount", 1}});
    return out;
  };
  auto missions = [](int from, int n) {
    Json out = Json::array();
    for (int i = from; i < from + n; ++i) out.push_back(Json{{"type", "mission"}, {"mid", i}});
    return out;
  };
  // The oldest log: a partial account, then the rest of it, then two more batches in the same hour.
  testing::write_text(data_dir / "sync_log.2.jsonl",
                      line("2026-03-01T09:10:00+00:00", resources(1000, 30)) + "\n" +
                          line("2026-03-01T09:20:00+00:00", missions(100, 55)) + "not json\n" +
                          line("2026-03-01T09:40:00+00:00", resources(1030, 30)) +
                          line("2026-03-01T09:50:00+00:00", resources(2, 1)));
  // The next: a new hour, then the same hour on the next day.
  testing::write_text(data_dir / "sync_log.1.jsonl",
                      line("2026-03-01T10:05:00+00:00", resources(1, 1)) +
                          line("2026-03-02T10:05:00+00:00", Json{{"type", "resource"}, {"rid", 3}, {"amount", 9}}));
  // The live log, ending in a line that stops midway.
  testing::write_text(data_dir / "sync_log.jsonl",
                      line("2026-03-02T11:00:00+00:00", resources(8, 1)) + "{\"received_at\": \"2026-03-02T12");
  const auto cat = data::catalog();
  EXPECT_EQ(history::backfill(*cat), 4u);
  const auto all = lines();
  ASSERT_EQ(all.size(), 4u);
  std::vector<int64_t> ts;
  for (const Json& s : all) ts.push_back(s["t"].get<int64_t>());
  EXPECT_EQ(ts, (std::vector<int64_t>{1772358000, 1772359500, 1772445900, 1772449200}));
  EXPECT_EQ(all[0]["synced_at"], "2026-03-01T09:40:00+00:00");
  EXPECT_EQ(all[0]["missions"], 55);
  EXPECT_EQ(all[2]["rep"], (Json{{"Federation", 1}, {"Karvan", 9}}));

  // With a history there, nothing more.
  EXPECT_EQ(history::backfill(*cat), 0u);
  EXPECT_EQ(lines().size(), 4u);
  // And a new sync in the same hour as the last snapshot but 30 minutes on is recorded as usual.
  EXPECT_TRUE(history::maybe_record(*cat, state("later", 1, 60), 1772449200 + 1800));
}

}  // namespace
}  // namespace quenlow
