/*
 * Generates small game catalogs into temporary folders, reads the JSON back and checks that the
 * files agree with each other and with the code that consumes them. Tests that compare several
 * runs, or need particular options, generate their own catalogs; the SmallCatalog tests share one
 * that is written once, so they must only read it. Summaries are the entry point: their ids lead
 * to the detail files, and rewards, pickups and tasks are then followed to other ids. Checks on
 * story shapes and noisy names use lower bounds, so the generator may produce more of them but
 * never none.
 */
#include "lib/catalog_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "catalog/fetch_catalog.h"
#include "lib/modsim.h"
#include "support/test_support.h"
#include "util/files.h"
#include "util/json.h"

namespace quenlow::tools {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Every file under `root` by its relative path (generic form) with its bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
  // The map sorts by path, so two trees compare equal whatever order the directory iterator
  // returns. Generic paths use forward slashes on every platform, which the prefix tests on
  // "translations/en/" depend on.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = *files::read(e.path());
  return files;
}

// Throws instead of returning a null value, so a missing file fails the running test with its path
// rather than looking like empty data further on.
Json load(const fs::path& path) {
  auto text = files::read(path);
  if (!text) throw std::runtime_error("missing " + path.string());
  return json::parse(*text);
}

// One small catalog shared by the read-only checks.
class SmallCatalog : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The fixed seed 5 means every run checks the same
  // catalog.
  static void SetUpTestSuite() {
    dir_ = new TempDir("catgen");
    generate_catalog_local(dir_->path(), CatalogGenOptions{CatalogScale::small, 5, "42"});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path root() { return dir_->path(); }
  static Json summary(const std::string& category) { return load(root() / "summary" / (category + ".json")); }
  // Loads one detail file per summary item, keyed by id. A summary id without its file throws from
  // load(); a detail file that no summary names goes unnoticed here, and the directory count in
  // the next SmallCatalog test covers that case.
  static std::map<int64_t, Json> details(const std::string& category) {
    std::map<int64_t, Json> out;
    for (const auto& item : summary(category)) {
      const int64_t id = item["id"].get<int64_t>();
      out[id] = load(root() / category / (std::to_string(id) + ".json"));
    }
    return out;
  }
  static inline TempDir* dir_ = nullptr;
};

TEST(CatalogGen, SameSeedGivesIdenticalBytesAndAnotherSeedDiffers) {
  TempDir a("catgen-a"), b("catgen-b"), c("catgen-c");
  generate_catalog_local(a.path(), {CatalogScale::small, 9, "3"});
  generate_catalog_local(b.path(), {CatalogScale::small, 9, "3"});
  // Only the seed differs from the first run. The version stays "3", so the inequality below
  // cannot come from version.txt alone.
  generate_catalog_local(c.path(), {CatalogScale::small, 10, "3"});
  const auto first = tree(a.path());
  EXPECT_EQ(first, tree(b.path()));
  EXPECT_NE(first, tree(c.path()));
  EXPECT_EQ(first.at("version.txt"), "3");
}

TEST(CatalogGen, LocalLayoutIsWhatTheDownloaderWritesFromTheSite) {
  TempDir site("catgen-site"), local("catgen-local");
  const CatalogGenOptions options{CatalogScale::small, 4, "17"};
  const auto site_stats = generate_catalog_site_stats(site.path(), options);
  generate_catalog_local(local.path(), options);

  // Map every site path to the downloader's local path; the bytes must be the same.
  std::map<std::string, std::string> mapped;
  for (const auto& [rel, bytes] : tree(site.path())) {
    std::string to = rel;
    // The prefix is 16 characters long, so "translations/en/systems.json" becomes
    // "translations/systems.json".
    if (rel.starts_with("translations/en/")) {
      to = "translations/" + rel.substr(16);
    } else if (rel.ends_with("/summary.json")) {
      // "mission/summary.json" becomes "summary/mission.json". Paths that match neither branch,
      // such as detail files and version.txt, keep their place.
      to = "summary/" + rel.substr(0, rel.find('/')) + ".json";
    }
    mapped[to] = bytes;
  }
  EXPECT_EQ(mapped, tree(local.path()));
  // This also catches two site paths that map to one local path: the later one would overwrite the
  // earlier, leaving the map smaller than the number of files written.
  EXPECT_EQ(site_stats.files, mapped.size());

  // Exactly the files a complete download leaves: every category's summary, every table, the details.
  const auto local_files = tree(local.path());
  for (auto category : fetch_catalog::CATEGORIES)
    EXPECT_TRUE(local_files.count("summary/" + std::string(category) + ".json")) << category;
  for (auto table : fetch_catalog::TRANSLATIONS)
    EXPECT_TRUE(local_files.count("translations/" + std::string(table) + ".json")) << table;
  for (const auto& [rel, bytes] : local_files) {
    if (rel == "version.txt") continue;
    EXPECT_FALSE(json::try_parse(bytes).is_discarded()) << rel;
  }
  // Compared as vectors, so the generator must list the same names as the downloader in the same
  // order, not just the same set.
  EXPECT_EQ(std::vector<std::string>(fetch_catalog::CATEGORIES.begin(), fetch_catalog::CATEGORIES.end()),
            catalog_categories());
  EXPECT_EQ(std::vector<std::string>(fetch_catalog::TRANSLATIONS.begin(), fetch_catalog::TRANSLATIONS.end()),
            catalog_translation_tables());
}

TEST_F(SmallCatalog, EverySummaryItemOfADetailCategoryHasItsFile) {
  for (const auto& category : catalog_detail_categories()) {
    const Json items = summary(category);
    // With an empty summary the loop below would check nothing and still pass.
    ASSERT_FALSE(items.empty()) << category;
    std::set<int64_t> ids;
    for (const auto& item : items) {
      ASSERT_TRUE(item["id"].is_number_integer()) << category;
      const int64_t id = item["id"].get<int64_t>();
      EXPECT_TRUE(ids.insert(id).second) << category << " repeats " << id;
      const Json detail = load(root() / category / (std::to_string(id) + ".json"));
      EXPECT_EQ(detail["id"], item["id"]) << category;
    }
    // No stray detail files either.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root() / category)) ++files;
    // Each id has already loaded its own file, so equal counts leave no room for an extra one.
    EXPECT_EQ(files, ids.size()) << category;
  }
}

TEST_F(SmallCatalog, MissionLinksPointAtMissionsSystemsAndTasksThatExist) {
  std::set<int64_t> missions, systems, resources, officers;
  for (const auto& m : summary("mission")) missions.insert(m["id"].get<int64_t>());
  for (const auto& s : summary("system")) systems.insert(s["id"].get<int64_t>());
  for (const auto& r : summary("resource")) resources.insert(r["id"].get<int64_t>());
  for (const auto& o : summary("officer")) officers.insert(o["id"].get<int64_t>());
  // The reward type decides where its id must exist: 5 names a mission, 11 an officer, and other
  // types are looked up among the resources.
  auto check_reward = [&](const Json& r) {
    const int type = r["type"].get<int>();
    const int64_t id = r["resource_id"].get<int64_t>();
    const auto& known = type == 5 ? missions : type == 11 ? officers : resources;
    EXPECT_TRUE(known.count(id)) << "reward of type " << type << " names a missing item " << id;
  };
  const auto detail = details("mission");
  for (const auto& m : summary("mission")) {
    for (const auto& r : m["total_rewards"]) check_reward(r);
    for (const auto& s : m["pickup_systems"]) EXPECT_TRUE(systems.count(s.get<int64_t>()));
    const Json& d = detail.at(m["id"].get<int64_t>());
    const Json& tasks = d["tasks"];
    // Tasks are an object keyed by the task id as text, so numeric ids go through to_string before
    // each lookup. The same holds for next_steps, which may only lead to tasks of the same
    // mission.
    ASSERT_TRUE(tasks.contains(std::to_string(d["first_task_id"].get<int64_t>()))) << m["id"];
    for (const auto& [key, task] : tasks.items()) {
      EXPECT_EQ(key, std::to_string(task["id"].get<int64_t>()));
      for (const auto& next : task["next_steps"]) EXPECT_TRUE(tasks.contains(std::to_string(next.get<int64_t>())));
      const Json& a = task["attributes"];
      if (a.contains("target_system")) {
        EXPECT_TRUE(systems.count(a["target_system"].get<int64_t>()));
      }
      if (task.contains("rewards")) {
        for (const auto& r : task["rewards"]) check_reward(r);
      }
    }
  }
}

TEST_F(SmallCatalog, MissionGraphHasChainsChoicesLoopsCopiesAndSpecials) {
  const Json list = summary("mission");
  const auto detail = details("mission");
  std::map<int64_t, std::set<int64_t>> children, parents;
  std::map<int64_t, Json> by_id;
  for (const auto& m : list) {
    const int64_t id = m["id"].get<int64_t>();
    by_id[id] = m;
    // A reward of type 5 unlocks another mission, which makes it an edge of the graph. It is
    // stored in both directions: `children` to walk forward, `parents` to find missions that
    // nothing unlocks.
    for (const auto& r : m["total_rewards"])
      if (r["type"] == 5) {
        children[id].insert(r["resource_id"].get<int64_t>());
        parents[r["resource_id"].get<int64_t>()].insert(id);
      }
  }
  // Planet pickups, from the system files.
  std::set<int64_t> on_planet;
  for (const auto& [sid, sys] : details("system"))
    for (const auto& p : sys["planets"])
      for (const auto& mid : p["missions"]) on_planet.insert(mid.get<int64_t>());
  // True for a mission offered neither in a system nor on a planet, so it can only follow from
  // something else.
  auto automatic = [&](int64_t id) { return by_id[id]["pickup_systems"].empty() && !on_planet.count(id); };
  // One task with two or more next steps is enough to make a mission branching.
  auto branches = [&](int64_t id) {
    for (const auto& [k, t] : detail.at(id)["tasks"].items())
      if (t["next_steps"].size() > 1) return true;
    return false;
  };

  size_t choices = 0, specials = 0, loops = 0, copies = 0;
  for (const auto& [id, kids] : children) {
    std::set<std::string> names;
    size_t options = 0;
    for (int64_t k : kids)
      if (automatic(k)) ++options;
    // A choice needs both parts: at least two automatic follow-ups and a fork in the mission's own
    // tasks. Two follow-ups after a straight task list do not count.
    if (options >= 2 && branches(id)) ++choices;
    // Finds cycles of two missions (id, k, back to id) or three (id, k, g, back to id). A cycle is
    // counted from each of its members, so one pair adds 2, which is fine for a lower bound.
    // operator[] may insert empty sets during the walk; std::map iterators stay valid, and an
    // empty set adds nothing.
    for (int64_t k : kids)
      if (children[k].count(id) || (children.count(k) && std::any_of(children[k].begin(), children[k].end(), [&](int64_t g) {
                                      return children[g].count(id) > 0;
                                    })))
        ++loops;
  }
  // Specials have no pickup system, no planet and no parent, so none of the links gathered above
  // leads to them.
  for (const auto& [id, m] : by_id)
    if (m["pickup_systems"].empty() && !parents.count(id) && !on_planet.count(id)) ++specials;
  std::map<std::pair<std::string, int64_t>, int> chain_first;  // (first title, level) by chain
  std::map<int64_t, int> chain_sizes;
  // A chain of -1 is left out, so missions carrying it are not lumped together as one large chain.
  for (const auto& [id, d] : detail)
    if (d.contains("chain") && d["chain"] != -1) ++chain_sizes[d["chain"].get<int64_t>()];
  const Json titles = load(root() / "translations" / "mission_titles.json");
  std::map<int64_t, std::string> title;
  // The first text for an id wins, and entries with a null id are skipped because they cannot be
  // looked up.
  for (const auto& e : titles)
    if (!e["id"].is_null() && !title.count(e["id"].get<int64_t>())) title[e["id"].get<int64_t>()] = e["text"];
  std::map<std::string, std::set<int64_t>> chains_by_name;
  // The chain number itself is looked up as a title id. Two different chains of three or more
  // missions that share a title count as one set of copies.
  for (const auto& [chain, n] : chain_sizes)
    if (n >= 3 && title.count(chain)) chains_by_name[title[chain]].insert(chain);
  for (const auto& [name, chains] : chains_by_name)
    if (chains.size() >= 2) ++copies;

  EXPECT_GE(choices, 1u);
  EXPECT_GE(specials, 1u);
  EXPECT_GE(loops, 1u);
  EXPECT_GE(copies, 1u);
  EXPECT_TRUE(std::any_of(chain_sizes.begin(), chain_sizes.end(), [](const auto& c) { return c.second > 3; }));
}

TEST_F(SmallCatalog, TasksCoverEveryKindWithTheAttributesTheGuideReads) {
  std::map<int, size_t> kinds;
  // Each flag asks for one combination of attributes within a single task, though different tasks
  // may satisfy different flags.
  bool npc_strength = false, planet_xy = false, module_only = false, hostile_level = false;
  for (const auto& [id, d] : details("mission"))
    for (const auto& [key, t] : d["tasks"].items()) {
      const int type = t["type"].get<int>();
      ++kinds[type];
      const Json& a = t["attributes"];
      if (a.contains("npc") && a["npc"]["stats"].contains("strength")) npc_strength = true;
      if (type == 3 && a.contains("target_planet") && a.contains("target_x")) planet_xy = true;
      // The module is named while building_id is null, so a reader must get by on the module id
      // alone.
      if ((type == 4 || type == 28) && a.contains("module_id") && a["building_id"].is_null()) module_only = true;
      if (type == 6 && a.contains("level")) hostile_level = true;
    }
  // Every type listed must occur at least once. Types outside the list, such as 7, neither help
  // nor fail the test.
  for (int type : {2, 3, 4, 5, 6, 8, 9, 10, 12, 16, 17, 18, 19, 20, 22, 23, 26, 28, 29})
    EXPECT_TRUE(kinds.count(type)) << "no task of type " << type;
  EXPECT_TRUE(npc_strength && planet_xy && module_only && hostile_level);
}

TEST_F(SmallCatalog, TranslationTablesCarryTheNoiseTheFallbacksHandle) {
  // Each name table: entries {id, key, text}, with at least one null id, and blank or missing names.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"materials", "resource_name"}, {"systems", "title"}, {"officer_names", "officer_name"},
      {"research", "research_project_name"}, {"starbase_modules", "starbase_module_name"},
      {"mission_titles", "mission_title"}};
  for (const auto& [table, key] : tables) {
    const Json entries = load(root() / "translations" / (table + ".json"));
    ASSERT_TRUE(entries.is_array()) << table;
    bool null_id = false;
    for (const auto& e : entries) {
      ASSERT_TRUE(e.contains("id") && e.contains("key") && e.contains("text")) << table;
      if (e["id"].is_null()) null_id = true;
    }
    EXPECT_TRUE(null_id) << table;
  }
  // A building whose name is only blanks, and one with no name at all.
  std::map<int64_t, std::string> building_names;
  // Filtered by key so that only name entries count, and emplace keeps the first name when an id
  // repeats.
  for (const auto& e : load(root() / "translations" / "starbase_modules.json"))
    if (e["key"] == "starbase_module_name" && !e["id"].is_null()) building_names.emplace(e["id"].get<int64_t>(), e["text"]);
  size_t blank = 0, missing = 0;
  for (const auto& b : summary("building")) {
    auto it = building_names.find(b["id"].get<int64_t>());
    // Missing means no name entry for the building's id. Blank means an entry exists but holds no
    // character other than spaces, which includes an empty text.
    if (it == building_names.end()) ++missing;
    else if (it->second.find_first_not_of(' ') == std::string::npos) ++blank;
  }
  EXPECT_GE(blank, 1u);
  EXPECT_GE(missing, 1u);
  // Id 0 is a real building here, so code reading the catalog cannot use 0 to mean "no building".
  EXPECT_EQ(building_names.at(0), "Operations");
}

TEST(CatalogGen, IdsForTheSampleAccountMatchTheCatalog) {
  TempDir dir("catgen-ids");
  const CatalogGenOptions options{CatalogScale::small, 21, "1"};
  generate_catalog_local(dir.path(), options);
  // catalog_ids() receives only the options, not the folder, so these comparisons hold only while
  // it and the generator derive the same ids in the same order from equal options.
  const CatalogIds ids = catalog_ids(options);
  auto summary_ids = [&](const std::string& category) {
    std::vector<int64_t> out;
    for (const auto& item : load(dir.path() / "summary" / (category + ".json"))) out.push_back(item["id"].get<int64_t>());
    return out;
  };
  EXPECT_EQ(ids.missions, summary_ids("mission"));
  EXPECT_EQ(ids.systems, summary_ids("system"));
  EXPECT_EQ(ids.resources, summary_ids("resource"));
  EXPECT_EQ(ids.officers, summary_ids("officer"));
  EXPECT_EQ(ids.ships, summary_ids("ship"));
  EXPECT_EQ(ids.research, summary_ids("research"));
  EXPECT_EQ(ids.buildings, summary_ids("building"));
  EXPECT_EQ(ids.hostiles, summary_ids("hostile"));
  EXPECT_EQ(ids.ops_building_id, 0);
  EXPECT_EQ(ids.buildings.front(), 0);

  // The missions only the log knows: not in the mission list, titled except one, tutorials among them,
  // and in the sample account's log.
  ASSERT_FALSE(ids.log_only_missions.empty());
  std::map<int64_t, std::string> titles;
  // Entries with a null id are skipped, since get<int64_t>() would throw on them.
  for (const auto& t : load(dir.path() / "translations" / "mission_titles.json"))
    if (t["key"] == "mission_title" && t["id"].is_number()) titles.emplace(t["id"].get<int64_t>(), t["text"]);
  size_t tutorials = 0, untitled = 0;
  for (int64_t id : ids.log_only_missions) {
    EXPECT_EQ(std::count(ids.missions.begin(), ids.missions.end(), id), 0) << id;
    // Each log-only mission falls into one group at most: without a title, or titled as a
    // tutorial. Other titled ones are counted in neither.
    if (!titles.count(id)) ++untitled;
    else if (titles[id].find("Tutorial") != std::string::npos || titles[id].find("First Time View") != std::string::npos)
      ++tutorials;
  }
  EXPECT_GE(tutorials, 1u);
  EXPECT_GE(untitled, 1u);
  // Built from the same options as the catalog, so the simulated log and the id list describe one
  // account. The dump may contain other active missions; only the log-only ids have to be among
  // them.
  ModSim sim(ModSimOptions::for_catalog(options));
  std::set<int64_t> logged;
  for (const auto& r : sim.login_dump(5000))
    if (r["type"] == "active_mission") logged.insert(r["mid"].get<int64_t>());
  for (int64_t id : ids.log_only_missions) EXPECT_TRUE(logged.count(id)) << id;
}

}  // namespace
}  // namespace quenlow::tools
