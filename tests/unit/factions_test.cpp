// The factions view over a small hand-made catalog, with a history written relative to the snapshot's time,
// and the warnings banner built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/snapshot.h"
#include "model_fixture.h"
#include "views/factions/factions.h"
#include "views/overview/overview.h"

namespace quenlow {
namespace {

using testing::tr;

// KAR is larger than 2147483647 and does not fit a signed 32-bit integer, so faction ids are held
// as int64_t.
constexpr int64_t FED = 2064723306, KAR = 4153667145;
// A fixed clock: write() dates the history back from it and snap() puts it into the snapshot, so
// ages and series times can be compared exactly.
constexpr int64_t NOW = 1'800'000'000;

// Resources 1 Federation Credits, 2 Karvan Points, 3 Augmented Credits, 4 Alliance Points.
// Missions (Ops 20): 401 "Alpha" Karvan lvl 10 in the log, +10 rep; 402 "Alpha" lvl 12 behind 405, +50;
// 403 "Beta" Karvan lvl 24, +30; 404 "Gamma" Karvan lvl 20, +20; 405 "Gate" Federation lvl 15.
class FactionWorld : public ::testing::Test {
 protected:
  // Writes only the catalog. The state and history files come from write(), which a test calls
  // before snap().
  void SetUp() override {
    auto& f = files_.files;
    // The position sets the ids: "Karvan Points" at index 1 becomes resource 2 with text 101. The
    // mission rewards and write() use these ids, so new names belong at the end.
    const std::vector<std::string> names = {"Federation Credits", "Karvan Points", "Augmented Credits", "Alliance Points"};
    Json summary = Json::array(), materials = Json::array();
    for (size_t i = 0; i < names.size(); ++i) {
      summary.push_back(Json{{"id", i + 1}, {"loca_id", 100 + i}});
      materials.push_back(tr(100 + i, "resource_name", names[i]));
    }
    f["summary/resource.json"] = summary;
    f["translations/materials.json"] = materials;
    // Rows 2 and 3 both mention Karvan, and the first test expects row 3, so taking the first
    // mention would fail.
    f["translations/factions.json"] = Json::array({
        tr(1, "faction_name", "Alliance"),
        tr(2, "faction_info", "Every Karvan, whatever the clan, respects strength."),
        tr(3, "faction_info", "Help Karvan traders and their ships to earn Karvan Points."),
        tr(4, "faction_info", "Federation missions raise Federation standing."),
    });
    struct M {
      int64_t id;
      const char* name;
      int64_t level;
      int64_t faction;
      int64_t rep;
      std::vector<int64_t> unlocks;
    };
    const std::vector<M> ms = {{401, "Alpha", 10, KAR, 10, {}},  {402, "Alpha", 12, KAR, 50, {}},
                               {403, "Beta", 24, KAR, 30, {}},   {404, "Gamma", 20, KAR, 20, {}},
                               {405, "Gate", 15, FED, 0, {402}}};
    Json missions = Json::array(), titles = Json::array();
    for (const M& m : ms) {
      Json rewards = Json::array();
      // A type 5 reward carries a mission id in resource_id, a type 1 reward a resource id.
      // Mission 405 gets only {5, 402, 1}, which locks 402; mission 401 gets only {1, 2, 10}, ten
      // Karvan Points.
      for (int64_t u : m.unlocks) rewards.push_back(Json{{"type", 5}, {"resource_id", u}, {"amount", 1}});
      if (m.rep) rewards.push_back(Json{{"type", 1}, {"resource_id", 2}, {"amount", m.rep}});
      missions.push_back(Json{{"id", m.id},
                              {"recommeded_level", m.level},
                              {"faction", m.faction},
                              {"pickup_systems", Json::array({10})},
                              {"total_rewards", rewards}});
      titles.push_back(tr(m.id, "mission_title", m.name));
    }
    f["summary/mission.json"] = missions;
    f["translations/mission_titles.json"] = titles;
    f["summary/system.json"] = Json::array({Json{{"id", 10}, {"level", 5}}});
    files_.write(dirs_.paths().CATALOG);
    // The catalog on disk has just changed, so anything loaded from an earlier one must be dropped
    // before the next snapshot.
    data::forget_catalog();
  }

  // Writes the synced state and the history. Each history pair is an age in seconds before NOW and
  // the reputations at that time, given oldest first; without pairs the history holds only blank
  // lines.
  void write(int64_t karvan_rep, const std::vector<std::pair<int64_t, Json>>& history = {}) {
    Json resources = {{"1", {{"rid", 1}, {"amount", 50}}},
                      {"2", {{"rid", 2}, {"amount", karvan_rep}}},
                      {"3", {{"rid", 3}, {"amount", 0}}},
                      {"4", {{"rid", 4}, {"amount", 9}}}};
    const Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                        {"records", {{"resource", resources}, {"active_mission", {{"401", {{"mid", 401}}}}}}},
                        {"other", {{"profile", {{"level", 20}}}}}};
    // Each call adds one more trailing space, so two writes of the same content still differ in
    // size and a reader can notice the change. JSON allows the extra whitespace.
    testing::write_text(dirs_.paths().STATE_FILE, json::compact(state) + std::string(++writes_, ' '));
    std::string lines;
    for (const auto& [ago, rep] : history) lines += json::compact(Json{{"t", NOW - ago}, {"rep", rep}}) + "\n";
    // Uses the count already raised above, so the state must be written first. The padding here is
    // blank lines, which add no history point.
    testing::write_text(dirs_.paths().DATA / "history.jsonl", lines + std::string(writes_, '\n'));
  }

  // Reads what write() left on disk, then replaces the time, so that an entry written as 3600
  // seconds old really is one hour old to the views.
  data::Snapshot snap() const {
    data::Snapshot s = data::take_snapshot();
    s.now = NOW;
    return s;
  }

  testing::ModelDirs dirs_;
  testing::CatalogFiles files_;
  int writes_ = 0;
};

// The newest history entry has no reputations at all and must neither add a point nor hide the
// older ones. Federation has one old value but no current one, so it gets no change.
TEST_F(FactionWorld, RowsWarningsAndMissionsThatRaiseIt) {
  write(-1500, {{3 * 3600, {{"Karvan", -1000}}}, {3600, {{"Karvan", -1200}, {"Federation", 5}}}, {60, Json::object()}});
  const Json rows = data::factions(snap());
  ASSERT_EQ(rows.size(), 2u) << rows;  // Augmented holds nothing; Alliance is no faction

  const Json& fed = rows[0];  // credits only
  EXPECT_EQ(fed["name"], "Federation");
  // Null and not 0: holding credits says nothing about reputation.
  EXPECT_TRUE(fed["rep"].is_null());
  EXPECT_EQ(fed["credits"], 50);
  EXPECT_EQ(fed["hostile"], false);
  EXPECT_EQ(fed["warnings"], Json::array());
  EXPECT_TRUE(fed["change_24h"].is_null());
  EXPECT_EQ(fed["info"], "Federation missions raise Federation standing.");

  const Json& kar = rows[1];
  EXPECT_EQ(kar["rep"], -1500);
  EXPECT_EQ(kar["points"], -1500);
  EXPECT_EQ(kar["hostile"], true);
  // Only three hours of history: both changes compare with the oldest snapshot.
  EXPECT_EQ(kar["change_24h"], -500);
  // -1500 now minus -1000 three hours ago gives -500.
  EXPECT_EQ(kar["change_7d"], -500);
  EXPECT_EQ(kar["history_since"], NOW - 3 * 3600);
  // Two points only: the empty entry is skipped and the current -1500 is not appended.
  EXPECT_EQ(kar["series"], Json::parse("[[" + std::to_string(NOW - 3 * 3600) + ",-1000],[" +
                                       std::to_string(NOW - 3600) + ",-1200]]"));
  // The order counts too: hostile comes before drop. The loss is shown as a positive 500, while
  // the reputation keeps its sign and thousands separator.
  EXPECT_EQ(kar["warnings"],
            Json::array({Json{{"level", "serious"},
                              {"kind", "hostile"},
                              {"text", "Hostile (-1,500 rep): Karvan ships may attack you in their space, and 2 of "
                                       "their missions may not be offered."}},
                         Json{{"level", "warning"},
                              {"kind", "drop"},
                              {"text", "Lost 500 Karvan rep in the last day. Destroying their ships, or siding against "
                                       "them in story choices, lowers it."}}}));
  EXPECT_EQ(kar["info"], "Help Karvan traders and their ships to earn Karvan Points.");  // not "Karvan,"
  // The active Alpha hides the locked one; Beta, 4 levels above Ops, waits.
  EXPECT_EQ(kar["raise"], Json::array({Json{{"id", 401}, {"name", "Alpha"}, {"amount", 10}, {"status", "active"}, {"level", 10}},
                                       Json{{"id", 404}, {"name", "Gamma"}, {"amount", 20}, {"status", "available"}, {"level", 20}}}));
  // Only Beta counts, at level 24 against Ops 20. The locked Alpha, 402, is not counted as
  // waiting, and Gamma at exactly 20 is already available.
  EXPECT_EQ(kar["raise_later"], 1);
}

TEST_F(FactionWorld, NoHistoryAndAHostileFactionWithoutMissionsOffered) {
  files_.files["summary/mission.json"] = Json::array();
  files_.files["translations/factions.json"] = nullptr;  // no file: no info, the main names stay
  files_.write(dirs_.paths().CATALOG);
  // SetUp has already put this file on disk, so it is removed by hand; clearing the entry in
  // memory is not relied on for that.
  std::filesystem::remove(dirs_.paths().CATALOG / "translations" / "factions.json");
  data::forget_catalog();
  write(-2);
  const Json rows = data::factions(snap());
  ASSERT_EQ(rows.size(), 2u);
  const Json& kar = rows[1];
  EXPECT_TRUE(kar["change_24h"].is_null());
  EXPECT_EQ(kar["series"], Json::array());
  EXPECT_TRUE(kar["info"].is_null());
  // With no missions the text ends after "space" and the clause about missions is left out.
  // Without history there is no drop warning either, and -2 is already enough to be hostile.
  EXPECT_EQ(kar["warnings"], Json::array({Json{{"level", "serious"},
                                               {"kind", "hostile"},
                                               {"text", "Hostile (-2 rep): Karvan ships may attack you in their space."}}}));
}

TEST_F(FactionWorld, TheBannerFollowsSyncsAndTheHistory) {
  // Now and an hour ago are both 100, so there is nothing to warn about, and this empty answer is
  // what gets cached.
  write(100, {{3600, {{"Karvan", 100}}}});
  EXPECT_EQ(*data::alerts(snap()), Json::array());
  // The history shows a drop: the banner, cached per sync, notices the new history.
  testing::write_text(dirs_.paths().DATA / "history.jsonl",
                      json::compact(Json{{"t", NOW - 3600}, {"rep", {{"Karvan", 400}}}}) + "\n");
  // The state file is untouched since the first answer; only the history changed, and 100 now
  // against 400 an hour ago is a drop of 300. The new history is also one byte shorter, as it
  // lacks the blank line write() adds.
  const Json banner = *data::alerts(snap());
  ASSERT_EQ(banner.size(), 1u);
  EXPECT_EQ(banner[0]["faction"], "Karvan");
  EXPECT_EQ(banner[0]["kind"], "drop");
  // Compares the returned handles without dereferencing them, unlike the checks above.
  EXPECT_EQ(data::alerts(snap()), data::alerts(snap())) << "answered from cache";
}

}  // namespace
}  // namespace quenlow
