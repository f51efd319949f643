// The overview, the warnings banner, the history series and the diagnostics report over the small
// hand-made station (station_fixture.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_fixture.h"
#include "views/overview/overview.h"

namespace quenlow {
namespace {

using testing::StationAccount;
using testing::StationWorld;

// Keys come back in the object's own iteration order, which the callers compare with a list that
// isn't alphabetical. Reordering the members of a view therefore fails these tests, even when
// every value is right.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

TEST(Overview, MembersAndCounts) {
  StationWorld world;
  StationAccount a;
  a.research = {{50, 1}};
  // The state is edited as plain Json first and only then copied into a shared const object for
  // the snapshot. An edit made to `state` after that copy would not reach `snap`.
  Json state = StationWorld::state(a);
  state["other"]["profile"]["xp"] = 12345;
  state["other"]["profile"]["military_might"] = 9.5e9;
  // Replaces the whole ship table, so the count of 2 below comes from these two records alone. The
  // one entry in `a.research` gives the research count of 1 in the same way.
  state["records"]["ship"] = {{"s1", {{"psid", 1}}}, {"s2", {{"psid", 2}}}};
  data::Snapshot snap = data::snapshot_for(std::make_shared<const Json>(state));
  const Json view = data::overview(snap);

  EXPECT_EQ(keys_of(view), (std::vector<std::string>{"ops", "xp", "military_might", "synced_at", "counts",
                                                      "mission_counts", "artifacts", "next_ops", "resources", "jobs",
                                                      "catalog_version"}));
  EXPECT_EQ(view["ops"], 3);
  EXPECT_EQ(view["xp"], 12345);
  EXPECT_EQ(view["military_might"], 9.5e9);
  EXPECT_EQ(view["synced_at"], "2026-01-01T00:00:00+00:00");
  EXPECT_EQ(view["counts"], (Json{{"officers", 2}, {"ships", 2}, {"buildings", 4}, {"research", 1},
                                  {"missions_done", 0}, {"missions_active", 0}}));
  EXPECT_TRUE(view["mission_counts"].is_object());
  // A catalog without artifacts: an empty tile (the tile's figures are tested with the artifacts view).
  EXPECT_EQ(view["artifacts"], (Json{{"owned", 0}, {"total", 0}, {"ready", 0}, {"gallery", 0}}));
  EXPECT_EQ(view["catalog_version"], "7.1");
  EXPECT_EQ(view["jobs"], Json::array());
}

TEST(Overview, NextOpsLevel) {
  StationWorld world;
  StationAccount a;  // Operations 3 of 5; level 4 needs Generator 3 and Shipyard 1 and 300 Parsteel
  a.resources = {{1, 120}};
  const Json next = data::overview(StationWorld::snap(a))["next_ops"];
  EXPECT_EQ(next["level"], 4);
  EXPECT_EQ(next["build_seconds"], 60);
  ASSERT_EQ(next["requirements"].size(), 2u);
  // Requirements are read by position, so their order matters here: Generator first, then
  // Shipyard. Generator is at 2 where 3 is needed, hence `met` is false.
  const Json& generator = next["requirements"][0];
  EXPECT_EQ(generator["name"], "Generator");
  EXPECT_EQ(generator["need"], 3);
  EXPECT_EQ(generator["have"], 2);
  EXPECT_EQ(generator["met"], false);
  EXPECT_EQ(next["requirements"][1]["name"], "Shipyard");
  EXPECT_EQ(next["requirements"][1]["have"], 0);  // not built
  ASSERT_EQ(next["costs"].size(), 1u);
  const Json& cost = next["costs"][0];
  EXPECT_EQ(cost["name"], "Parsteel");
  EXPECT_EQ(cost["need"], 300);
  EXPECT_EQ(cost["have"], 120);
  // The account holds 120 of the 300 needed, and a cost that falls short carries a `help` member.
  // Once the amount covers the cost the member is left out altogether, not set to null.
  EXPECT_TRUE(cost.contains("help")) << cost.dump();

  a.resources = {{1, 5000}};  // enough: no help
  EXPECT_FALSE(data::overview(StationWorld::snap(a))["next_ops"]["costs"][0].contains("help"));

  a.ops = 5;  // the last level the catalog knows
  // Building 0 is Operations, so its module record is raised together with `ops` to keep the
  // account consistent. With no level 6 in the catalog, `next_ops` is null and not an object with
  // empty lists.
  a.modules[0] = 5;
  EXPECT_TRUE(data::overview(StationWorld::snap(a))["next_ops"].is_null());
}

// The default account is at Operations 3 of 5, so a null `next_ops` here comes from the absent
// level data and not from having reached the top level, as in the test above.
TEST(Overview, NoLevelDataForOperations) {
  StationWorld world;
  // The entry is cleared in the fixture's own file map and the file is also removed from the
  // catalog folder, both before the catalog is rewritten. The point is that no trace of the level
  // data is left to read.
  world.files.files["building/0.json"] = nullptr;
  std::filesystem::remove(world.dirs.paths().CATALOG / "building" / "0.json");
  world.rewrite_catalog();
  EXPECT_TRUE(data::overview(StationWorld::snap(StationAccount{}))["next_ops"].is_null());
}

// A job ends at start plus duration minus reduction, and `remaining` is that end minus now, never
// below 0. The first case gives 1000 + 900 - 100 = 1800, and 1800 - 1200 = 600 left. An end in the
// past is still reported as it is, even when negative: -50 + -50 = -100 with 0 remaining. Without
// a level the label loses its "→ L" part, and an id or type that has no name shows its number.
TEST(Overview, Jobs) {
  StationWorld world;
  struct Case {
    Json job;
    std::string what;
    Json ends_at;
    Json remaining;  // now is 1200
  };
  const std::vector<Case> cases = {
      {{{"job_type", 3}, {"rid", 50}, {"level", 2}, {"start_time", 1000}, {"duration", 900}, {"reduction", 100}},
       "Research: Warp Basics → L2", 1800, 600},
      {{{"job_type", 1}, {"bid", 0}, {"level", 4}, {"start_time", 1000}, {"duration", 250}}, "Building: Operations → L4",
       1250, 50},
      {{{"job_type", 1}, {"bid", 0}, {"start_time", 1000}, {"duration", 2000}}, "Building: Operations", 3000, 1800},
      {{{"job_type", 2}, {"rid", 0}, {"bid", 26}, {"start_time", 0}, {"duration", 5000}}, "Ship: Dock", 5000, 3800},
      {{{"job_type", 13}, {"aid", 4}, {"start_time", 1100}, {"duration", 200}}, "Away team", 1300, 100},
      {{{"job_type", 7}, {"start_time", 1000}, {"duration", 10}}, "Job 7", 1010, 0},        // ended: stays in the past
      {{{"duration", 20}}, "Job null", 20, 0},                                              // fields missing
      {{{"job_type", 3}, {"rid", 777}, {"start_time", -50}, {"duration", -50}}, "Research: Research 777", -100, 0},
      {{{"job_type", 1}, {"bid", 26}, {"start_time", 1e300}, {"duration", 1e300}}, "Building: Dock",  // absurd times are held in range
       int64_t{2'000'000'000'000'000}, int64_t{2'000'000'000'000'000} - 1200},
  };
  StationAccount a;
  for (size_t i = 0; i < cases.size(); ++i) a.jobs["j" + std::to_string(i)] = cases[i].job;
  const Json jobs = data::overview(StationWorld::snap(a, 1200))["jobs"];
  ASSERT_EQ(jobs.size(), cases.size());
  // The cases are listed in no particular order, while the view must return the job that ends
  // soonest first. Sorting pointers to the cases gives the expected order: -100, 20, 1010, 1250
  // and so on up to the capped time. All the end times differ, so no tie has to be settled.
  std::vector<const Case*> sorted;
  for (const Case& c : cases) sorted.push_back(&c);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Case* x, const Case* y) { return x->ends_at.get<double>() < y->ends_at.get<double>(); });
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(jobs[i]["what"], sorted[i]->what) << i;
    EXPECT_EQ(jobs[i]["ends_at"], sorted[i]->ends_at) << sorted[i]->what;
    EXPECT_EQ(jobs[i]["remaining"], sorted[i]->remaining) << sorted[i]->what;
  }
}

TEST(Overview, KeyResources) {
  StationWorld world;
  // Only the second resource in the summary gets an `art_id`. It turns up as Tritanium's `art`,
  // while the resources without one must report null and still have the member.
  world.files.files["summary/resource.json"][1]["art_id"] = 7702;
  // Resource 4 is a second "Parsteel" in the catalog: the record stored later wins.
  world.files.files["summary/resource.json"].push_back(Json{{"id", 4}, {"loca_id", 901}});
  world.rewrite_catalog();
  struct Case {
    std::map<int64_t, double> resources;
    Json want;
  };
  const std::vector<Case> cases = {
      // No Latinum: only the others, in the key order.
      {{{3, 7.5}, {2, 900}, {1, 1000}},
       Json::array({{{"name", "Parsteel"}, {"amount", 1000}, {"art", nullptr}},
                    {{"name", "Tritanium"}, {"amount", 900}, {"art", 7702}},
                    {{"name", "Dilithium"}, {"amount", 7.5}, {"art", nullptr}}})},
      {{{4, 1}, {1, 2}}, Json::array({{{"name", "Parsteel"}, {"amount", 1}, {"art", nullptr}}})},
      {{}, Json::array()},
  };
  // `resources` is a map, so records are ordered by id however a case writes them. In the second
  // case resource 1 comes before resource 4, both named Parsteel, and the result is one entry with
  // amount 1: the later record replaces the earlier 2, and the two are not added up to 3.
  for (const Case& c : cases) {
    StationAccount a;
    a.resources = c.resources;
    EXPECT_EQ(data::overview(StationWorld::snap(a))["resources"], c.want);
  }
}

TEST(Overview, OddStates) {
  StationWorld world;
  // Each state has a wrong or absent shape somewhere: an array or a string where a table belongs,
  // a number where a record belongs, text where a number belongs. The view must fall back to
  // defaults instead of throwing: Operations counts as 1, so the next level is 2, and an `xp` that
  // is text becomes null.
  const std::vector<Json> states = {
      Json::object(),
      Json{{"records", Json::array()}, {"other", nullptr}},
      Json{{"records", {{"module", "none"}, {"job", {{"x", 5}, {"y", {{"job_type", "odd"}}}}}, {"resource", {{"r", {{"amount", 9}}}}}}},
           {"other", {{"profile", {{"xp", "lots"}}}}}},
  };
  for (const Json& state : states) {
    const Json view = data::overview(data::snapshot_for(std::make_shared<const Json>(state)));
    EXPECT_EQ(view["ops"], 1) << state.dump();
    EXPECT_TRUE(view["xp"].is_null());
    EXPECT_TRUE(view["synced_at"].is_null());
    EXPECT_EQ(view["counts"]["buildings"], 0);
    EXPECT_EQ(view["resources"], Json::array());
    EXPECT_EQ(view["next_ops"]["level"], 2);
  }
  // One bad record doesn't discard its neighbours. Of the two jobs in the third state, the bare
  // number 5 is skipped, while the object with an unknown type is kept and labelled with that
  // type.
  const Json odd = data::overview(data::snapshot_for(std::make_shared<const Json>(states[2])));
  ASSERT_EQ(odd["jobs"].size(), 1u);
  EXPECT_EQ(odd["jobs"][0]["what"], "Job odd");
}

TEST(Alerts, EmptyBannerCachedPerSnapshot) {
  StationWorld world;
  const data::Snapshot snap = StationWorld::snap(StationAccount{});
  // The second comparison below is between the returned pointers and not the arrays, so building
  // an equal banner again for the same snapshot would fail it.
  const auto first = data::alerts(snap);
  EXPECT_EQ(*first, Json::array());
  EXPECT_EQ(first, data::alerts(snap));  // the same cached object
}

// Now is 100000 and half a day is 43200 seconds, so the period starts at 56800. A point exactly on
// that second is kept and the one at 56799 is dropped. Both no value and 0 mean the whole history,
// while a negative period gives no points.
TEST(HistorySeries, Periods) {
  StationWorld world;
  data::Snapshot snap = StationWorld::snap(StationAccount{}, 100000);
  auto point = [](int64_t t) {
    return Json{{"t", t}, {"ops", 3}, {"mm", 10}, {"missions", 4}, {"research", 5}, {"officers", 6},
                {"ships", 7}, {"art", 8}, {"extra", "dropped"}};
  };
  // The history is put straight into the snapshot, in ascending time, and the expected lists rely
  // on that order being kept.
  snap.history = std::make_shared<const Json>(Json::array({point(100), point(100000 - 43201), point(100000 - 43200), point(99999)}));
  struct Case {
    std::optional<double> days;
    std::vector<int64_t> times;
  };
  const std::vector<Case> cases = {{std::nullopt, {100, 56799, 56800, 99999}}, {0.5, {56800, 99999}}, {0, {100, 56799, 56800, 99999}},
                                 {-1, {}}};
  for (const Case& c : cases) {
    const Json series = data::history_series(snap, c.days);
    std::vector<int64_t> got;
    for (const Json& p : series["points"]) got.push_back(p["t"]);
    EXPECT_EQ(got, c.times);
    // `since` is the time of the first point returned, and null when there is none.
    EXPECT_EQ(series["since"], c.times.empty() ? Json(nullptr) : Json(c.times.front()));
  }
  // Points are rebuilt from a fixed set of members: `extra` disappears, and `art_levels`, which
  // the stored points lack, is added as null.
  const Json first = data::history_series(snap)["points"][0];
  EXPECT_EQ(keys_of(first), (std::vector<std::string>{"t", "ops", "mm", "missions", "research", "officers", "ships",
                                                        "art", "art_levels"}));
  EXPECT_TRUE(first["art_levels"].is_null());
}

// An absent log and a log without errors are different inputs: nullopt is reported as "no log", an
// error-free text as "none". `packaged` and `secrets` keep their defaults unless a test sets them.
data::DiagnosticsFacts facts(std::optional<std::string> log) {
  data::DiagnosticsFacts f;
  f.system = "Windows 10.0.19045";
  f.runtime = "C++ (GCC 12.2.0)";
  f.receiver_port = 8270;
  f.dashboard_port = 8271;
  f.app_log = std::move(log);
  return f;
}

TEST(Diagnostics, Lines) {
  StationWorld world;
  const data::Snapshot snap = StationWorld::snap(StationAccount{});
  EXPECT_EQ(data::diagnostics(snap, facts("2026-01-01 10:00:00,000 Dashboard on 8271\n")),
            "Quenlow 1.3.0 (source)\n"
            "Windows 10.0.19045 · C++ (GCC 12.2.0)\n"
            "Catalog 7.1\n"
            "Last sync 2026-01-01T00:00:00+00:00\n"
            "Records: job 0, module 4, officer 2, research 0, resource 2\n"
            "Ports: receiver 8270, dashboard 8271\n"
            "Recent errors: none");

  data::DiagnosticsFacts installed = facts(std::nullopt);
  installed.packaged = true;
  // An empty state has neither a sync time nor record tables. The "Records: " line still appears,
  // with its trailing space and nothing after it.
  const std::string never = data::diagnostics(data::snapshot_for(std::make_shared<const Json>(Json::object())), installed);
  EXPECT_NE(never.find("Quenlow 1.3.0 (installed)\n"), std::string::npos);
  EXPECT_NE(never.find("\nLast sync never\n"), std::string::npos);
  EXPECT_NE(never.find("\nRecords: \n"), std::string::npos);
  // The report has no newline at its end, so the text after the last "\n" is the whole final line.
  EXPECT_EQ(never.substr(never.rfind('\n') + 1), "Recent errors: no log");
}

// Fifteen of the sixteen lines match: the twelve numbered ones, the traceback, and "ERROR" and
// "Error", since case doesn't matter. Keeping the last 10 drops numbers 1 to 5, so `kept[0]` is
// number 6 and the last three entries are the special lines.
TEST(Diagnostics, RecentErrors) {
  std::string log;
  for (int i = 1; i <= 12; ++i) log += fmt::format("2026-01-01 10:00:{:02},000 Sync error number {}\r\n", i, i);
  log += "quiet line\nTraceback (most recent call last):\n";
  log += "ERROR " + std::string(300, 'x') + "\n";
  log += "an Error with a bad byte \xff here\n";
  const auto kept = data::_recent_errors(log);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept[0], "2026-01-01 10:00:06,000 Sync error number 6");  // the last 10, no "\r"
  EXPECT_EQ(kept[7], "Traceback (most recent call last):");
  EXPECT_EQ(kept[8], "ERROR " + std::string(194, 'x'));  // 200 characters
  EXPECT_EQ(kept[9], "an Error with a bad byte \xEF\xBF\xBD here");
  // Characters, not bytes: 200 of "é" are 400 bytes.
  std::string accents = "error ";
  for (int i = 0; i < 250; ++i) accents += "é";
  // "error " takes 6 of the 200 characters, leaving 194 two-byte letters, so the kept line is 394
  // bytes long. A cut by bytes would give 200 and could split a letter.
  EXPECT_EQ(data::_recent_errors(accents)[0].size(), 6u + 194u * 2u);

  StationWorld world;
  // The last log line has no newline and still counts. In the report each kept line stands on its
  // own, indented by two spaces.
  const std::string report = data::diagnostics(StationWorld::snap(StationAccount{}), facts("x\nerror one\nerror two"));
  EXPECT_EQ(report.substr(report.find("Recent errors:")), "Recent errors:\n  error one\n  error two");
}

// Two kinds of text must vanish from the report: the strings handed over in `secrets`, and the
// player's name, id and alliance id, which are not in that list but are in the state's profile.
// The officer name is planted only in the records, so it would show up only if record contents
// were printed.
TEST(Diagnostics, NothingThatIdentifiesThePlayer) {
  StationWorld world;
  const std::string token = "Zq8-token_9XkPqL2mN4vB7cR1tY6wE3aS";
  const std::string home = "/home/kommandor-aerin";
  Json state = StationWorld::state(StationAccount{});
  state["other"]["profile"]["name"] = "Kommandør Ærin";
  state["other"]["profile"]["id"] = 99887766;
  state["other"]["profile"]["alliance_id"] = 5512001;
  state["records"]["officer"]["0"]["name"] = "Secret Officer Name";
  // Every line contains the word "error", so all three qualify as recent errors. Otherwise the
  // planted values could be missing simply because their lines were filtered out.
  data::DiagnosticsFacts f = facts(fmt::format(
      "error reading {}/AppData/Local/Tessary/state.json\n"
      "Error: token {} refused\n"
      "error: sync for Kommandør Ærin (99887766) in alliance 5512001 failed\n",
      home, token));
  f.secrets = {token, home, ""};
  const std::string report =
      data::diagnostics(data::snapshot_for(std::make_shared<const Json>(state)), f);
  // The name is looked for one word at a time, so hiding only half of it fails too.
  for (const std::string& planted : {token, home, std::string("Kommandør"), std::string("Ærin"),
                                     std::string("99887766"), std::string("5512001"), std::string("Secret Officer")})
    EXPECT_EQ(report.find(planted), std::string::npos) << planted << " in\n" << report;
  // Only the secret part of a line is replaced. The rest of the path stays, so the error can still
  // be understood.
  EXPECT_NE(report.find("error reading [hidden]/AppData"), std::string::npos) << report;
}

}  // namespace
}  // namespace quenlow
