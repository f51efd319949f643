// The sample catalog's ships and warp research, and the sample account's fleet, read the way the Ships
// page and the warp notes read them: engines tier by tier, research matched to ships by its text, and
// ship records fitted with the parts of their own hull. Both scales; the full one is what the demo shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "receiver/merge.h"
#include "util/files.h"
#include "views/missions/whats_next.h"

namespace quenlow::testing {
namespace {

using tools::CatalogGenOptions;
using tools::CatalogScale;
using tools::ModSim;
using tools::ModSimOptions;

// A missing file throws with its path, and malformed JSON throws from the parser, so a broken
// catalog stops the test with a cause instead of passing as an empty document.
Json load(const fs::path& path) {
  auto text = files::read(path);
  if (!text) throw std::runtime_error("missing " + path.string());
  return json::parse(*text);
}

std::string lower(std::string text) {
  // std::tolower is undefined for a negative argument and plain char may be signed, so the bytes
  // of a non-ASCII name go through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// First non-blank text of each id under `key` in a translation table.
std::map<int64_t, std::string> texts(const fs::path& catalog, const std::string& table, const std::string& key) {
  std::map<int64_t, std::string> out;
  // A blank text does not take its id's place, so a later entry with words can fill it; after that
  // emplace ignores further entries for the id. Entries whose id is not an integer are left out.
  for (const Json& e : load(catalog / "translations" / (table + ".json")))
    if (e["key"] == key && e["id"].is_number_integer() && e["text"].get<std::string>().find_first_not_of(" \n") != std::string::npos)
      out.emplace(e["id"].get<int64_t>(), e["text"].get<std::string>());
  return out;
}

// A warp research as the app counts it.
struct Warp {
  int64_t rid = 0;
  std::string text, scope = {}, faction = {};  // scope "all", "faction" or "ship"
  int64_t hull = 0;
  // Indexed by level less one. Each value is the total at that level, not the step up from the
  // level before.
  std::vector<double> values;
  // Top level as the summary gives it, or the number of values when the summary has none or zero.
  int64_t max = 0;
  bool from_own_file = false;  // the summary's first buff had no values
};

// A sample: the catalog written to disk and the account the demo seeder syncs into it.
struct Sample {
  CatalogGenOptions options;
  fs::path catalog;
  Json state;
  std::map<int64_t, Json> ship_summary, ship_detail;  // by hull id
  std::map<int64_t, std::string> ship_names;          // by hull id
  std::vector<Warp> warp;                             // counted warp research
  std::vector<std::string> warp_texts;                // every description naming warp range
  std::map<int64_t, Json> research_summary;           // by id

  const Json& records(const std::string& type) const { return state["records"][type]; }

  // Needs the catalog path set and its files written. Names are joined by the ship's loca_id; a
  // hull without a usable text gets no ship_names entry and cannot be matched by name. read_warp
  // goes last because it starts from ship_names.
  void read() {
    const auto names = texts(catalog, "ships", "ship_name");
    for (const Json& s : load(catalog / "summary" / "ship.json")) {
      const int64_t id = s["id"].get<int64_t>();
      ship_summary[id] = s;
      ship_detail[id] = load(catalog / "ship" / (std::to_string(id) + ".json"));
      if (auto n = names.find(s["loca_id"].get<int64_t>()); n != names.end()) ship_names[id] = n->second;
    }
    read_warp();
  }

  // Descriptions naming warp range and not an officer on duty; flat first buffs only (the summary's,
  // else the project's own file); scope from the text: all ships, all <word> ships, or a ship's name
  // (the longest that fits).
  void read_warp() {
    // Lower-case ship names without a leading u.s.s., i.s.s. or the, so that a description matches
    // with or without the prefix.
    std::vector<std::pair<std::string, int64_t>> cores;
    for (const auto& [hull, name] : ship_names) {
      std::string core = lower(name);
      core = std::regex_replace(core, std::regex(R"(^(u\.s\.s\.|i\.s\.s\.|the)\s+)"), "");
      cores.emplace_back(core, hull);
    }
    // Longest first, because the search below stops at the first name found. A text about a "gale
    // runner" also contains "gale", so the longer name has to be tried before the shorter one.
    std::stable_sort(cores.begin(), cores.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const auto descriptions = texts(catalog, "research", "research_project_description");
    for (const Json& r : load(catalog / "summary" / "research.json")) {
      const int64_t rid = r["id"].get<int64_t>();
      research_summary[rid] = r;
      auto d = descriptions.find(r["loca_id"].get<int64_t>());
      if (d == descriptions.end() || !has(lower(d->second), "warp range")) continue;
      // Recorded before the on-duty and percentage checks, so this list also holds descriptions
      // that never reach warp. The tests compare the two.
      warp_texts.push_back(d->second);
      const std::string text = lower(d->second);
      if (has(text, "on duty")) continue;
      Warp w;
      w.rid = rid;
      w.text = d->second;
      // A copy, since the buff of the project's own file may replace it. Without any buff it stays
      // null, which is not an object, and the project is skipped below.
      Json buff = r["buffs"].empty() ? Json() : r["buffs"][0];
      if (buff.is_object() && buff["values"].empty()) {
        const Json own = load(catalog / "research" / (std::to_string(rid) + ".json"));
        buff = own["buffs"].empty() ? Json() : own["buffs"][0];
        w.from_own_file = true;
      }
      // A percentage cannot be added to a distance, so only flat values go further.
      if (!buff.is_object() || buff["value_is_percentage"].get<bool>()) continue;
      for (const Json& v : buff["values"]) w.values.push_back(v.value("value", 0.0));
      const int64_t max = r.value("max_level", 0);
      w.max = max > 0 ? max : static_cast<int64_t>(w.values.size());
      std::smatch m;
      // The order of the cases matters. "all ships" has no word in the middle, so the regex would
      // miss it; "all federation ships" gives the faction "federation"; hull names are tried only
      // when neither phrase is there.
      if (has(text, "all ships")) {
        w.scope = "all";
      } else if (std::regex_search(text, m, std::regex(R"(all (\w+) ships)"))) {
        w.scope = "faction";
        w.faction = m[1];
      } else {
        // Names of three characters or fewer are passed over, as such a short string could turn up
        // inside an unrelated word.
        for (const auto& [core, hull] : cores)
          if (core.size() > 3 && has(text, core)) {
            w.scope = "ship";
            w.hull = hull;
            break;
          }
        // Tied to no ship, so it can add to no range and stays out of warp, though its text
        // remains in warp_texts.
        if (w.scope.empty()) continue;
      }
      warp.push_back(std::move(w));
    }
  }

  std::string faction_of(int64_t hull) const {
    static const std::map<int64_t, std::string> kNames = {{2064723306, "federation"}, {4153667145, "karvan"}, {669838839, "selvan"}};
    // The faction is either an object with an id or the bare id; both end up as a number here. An
    // id outside the map gives "neutral" for -1 and "other" for the rest.
    Json f = ship_summary.at(hull)["faction"];
    if (f.is_object()) f = f["id"];
    auto n = kNames.find(f.get<int64_t>());
    return n != kNames.end() ? n->second : f == -1 ? "neutral" : "other";
  }

  // The engine's range: the last warp part of the tiers up to the ship's, where its own tier counts
  // only the parts fitted.
  int64_t engine(const Json& ship) const {
    // Lower tiers count whole, whatever the ship's component list says. With warp distances 10, 20
    // and 30, a tier 3 ship that lacks its tier 3 engine gets 20. The last match wins, not the
    // largest, which is the same thing as long as ranges never shrink from tier to tier. No engine
    // gives 0.
    const Json& tiers = ship_detail.at(ship["hull_id"].get<int64_t>())["tiers"];
    const int64_t tier = ship.value("tier", 1);
    std::set<int64_t> fitted;
    for (const Json& c : ship["components"]) fitted.insert(c.get<int64_t>());
    int64_t range = 0;
    // Tiers count from 1 and the array from 0. The second bound keeps a ship whose tier is above
    // the listed ones from reading past the end.
    for (int64_t t = 1; t <= tier && t <= static_cast<int64_t>(tiers.size()); ++t)
      for (const Json& c : tiers[static_cast<size_t>(t - 1)]["components"])
        if (c["data"].value("tag", "") == "Warp" && (t < tier || fitted.count(c["id"].get<int64_t>())))
          range = c["data"]["distance"].get<int64_t>();
    return range;
  }

  int64_t level_of(int64_t rid) const {
    const Json& r = records("research");
    // Records are keyed by the id written as a string. A project without a record counts as level
    // 0, the same as one not started.
    auto it = r.find(std::to_string(rid));
    return it == r.end() ? 0 : it->value("level", 0);
  }

  // Engine plus the research bonuses that apply to the ship at the account's levels.
  int64_t total_range(const Json& ship) const {
    const int64_t hull = ship["hull_id"].get<int64_t>();
    double bonus = 0;
    // Each project adds one value, the one at its current level: with values 5, 10 and 15, level 2
    // adds 10, not 15. Level 0 and a level past the end of the list add nothing.
    for (const Warp& w : warp) {
      // A ship project must name this very hull, while a faction word from a text only has to
      // occur within the hull's faction name.
      const bool applies = w.scope == "all" || (w.scope == "ship" && w.hull == hull) ||
                           (w.scope == "faction" && has(faction_of(hull), w.faction));
      const int64_t level = level_of(w.rid);
      if (applies && level > 0 && level <= static_cast<int64_t>(w.values.size())) bonus += w.values[static_cast<size_t>(level - 1)];
    }
    // Fractions are dropped after summing, so two bonuses of 2.5 add 5; cutting each one first
    // would add 4.
    return engine(ship) + static_cast<int64_t>(bonus);
  }

  // The part ids of each tier of a hull, with the warp engine of each (0: none).
  std::vector<std::set<int64_t>> tier_parts(int64_t hull) const {
    // Element 0 is tier 1. A tier without components still gets an empty set, which keeps index
    // and tier in step.
    std::vector<std::set<int64_t>> out;
    for (const Json& t : ship_detail.at(hull)["tiers"]) {
      out.emplace_back();
      for (const Json& c : t["components"]) out.back().insert(c["id"].get<int64_t>());
    }
    return out;
  }
  // The tier counts from 1 and is not checked, so callers must pass one that the hull has.
  int64_t tier_engine(int64_t hull, int64_t tier) const {
    for (const Json& c : ship_detail.at(hull)["tiers"][static_cast<size_t>(tier - 1)]["components"])
      if (c["data"].value("tag", "") == "Warp") return c["id"].get<int64_t>();
    return 0;
  }

  // Whether the account's resources cover the parts of the next tier not fitted yet.
  std::optional<bool> next_tier_ready(const Json& ship) const {
    const int64_t hull = ship["hull_id"].get<int64_t>();
    const Json& tiers = ship_detail.at(hull)["tiers"];
    const int64_t tier = ship.value("tier", 1);
    // At the top tier there is nothing left to build, which is neither yes nor no. Past this check
    // tiers[tier] exists, and since the array starts at 0 it is the next tier: a tier 3 ship reads
    // index 3, which is tier 4.
    if (tier >= ship_summary.at(hull)["max_tier"].get<int64_t>() || tier >= static_cast<int64_t>(tiers.size())) return std::nullopt;
    std::set<int64_t> fitted;
    for (const Json& c : ship["components"]) fitted.insert(c.get<int64_t>());
    // Costs are summed by resource before comparing. Two parts at 100 and 50 of one resource need
    // 150, so a stock of 120 is short even though it covers either part alone.
    std::map<int64_t, int64_t> need;
    for (const Json& c : tiers[static_cast<size_t>(tier)]["components"])
      if (!fitted.count(c["id"].get<int64_t>()))
        for (const Json& cost : c["build_cost"]) need[cost["resource_id"].get<int64_t>()] += cost["amount"].get<int64_t>();
    const Json& resources = records("resource");
    // When the next tier's parts are already fitted, need is empty and the answer is yes. A
    // resource without a record counts as short.
    for (const auto& [rid, amount] : need) {
      auto it = resources.find(std::to_string(rid));
      if (it == resources.end() || it->value("amount", int64_t{0}) < amount) return false;
    }
    return true;
  }
};

// The catalog and account of each scale, made once: the small one as the route tests use it, the full
// one as the demo seeder makes it (and the process's catalog, for the what's-next view).
class SampleFleet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made first, since both catalogs are written below its paths.
    dirs_ = std::make_unique<ModelDirs>();
    small_ = make({CatalogScale::small, 1, "1"}, dirs_->paths().DATA / "small");
    full_ = make({CatalogScale::full, 1, "1"}, dirs_->paths().CATALOG);
  }
  static void TearDownTestSuite() {
    // The folders go last. They also have to outlast the tests, because the warp research test
    // still loads project files while it runs.
    small_.reset();
    full_.reset();
    dirs_.reset();
  }

  static std::unique_ptr<Sample> make(const CatalogGenOptions& options, const fs::path& catalog) {
    auto s = std::make_unique<Sample>();
    s->options = options;
    s->catalog = catalog;
    tools::generate_catalog_local(catalog, options);
    // The simulator gets the same options as the catalog, so that the hulls and research of the
    // account can be looked up in the files just written.
    ModSim sim(ModSimOptions::for_catalog(options));
    s->state = receiver::empty_state();
    // One login dump fills the empty state, then twelve incremental batches are merged over it, so
    // the tests see an account after a run of syncs and not just a first login.
    receiver::merge(s->state, receiver::as_records(sim.login_dump(5000)));
    for (int i = 0; i < 12; ++i) receiver::merge(s->state, receiver::as_records(sim.incremental(20)));
    s->read();
    return s;
  }

  // Borrowed pointers; small_ and full_ keep ownership until the suite is torn down.
  static std::vector<const Sample*> samples() { return {small_.get(), full_.get()}; }

  static inline std::unique_ptr<ModelDirs> dirs_;
  static inline std::unique_ptr<Sample> small_, full_;
};

std::string scale_name(const Sample& s) { return s.options.scale == CatalogScale::full ? "full" : "small"; }

TEST_F(SampleFleet, EveryHullTypeHasOneEngineATierThatNeverShrinks) {
  for (const Sample* s : samples()) {
    SCOPED_TRACE(scale_name(*s));
    std::set<int64_t> types, part_ids;
    size_t without_first_engine = 0, skipping_a_tier = 0, flat_at_the_top = 0;
    for (const auto& [hull, summary] : s->ship_summary) {
      types.insert(summary["hull_type"].get<int64_t>());
      const Json& tiers = s->ship_detail.at(hull)["tiers"];
      ASSERT_EQ(static_cast<int64_t>(tiers.size()), summary["max_tier"].get<int64_t>()) << hull;
      std::vector<int64_t> engines;  // range by tier, 0 without an engine
      for (size_t t = 0; t < tiers.size(); ++t) {
        std::vector<int64_t> ranges;
        std::set<std::string> tags;
        for (const Json& c : tiers[t]["components"]) {
          // The set spans the hulls of one sample, so a repeated id fails whether it sits on
          // another hull or again on this one.
          EXPECT_TRUE(part_ids.insert(c["id"].get<int64_t>()).second) << "part " << c["id"] << " on two hulls";
          tags.insert(c["data"]["tag"].get<std::string>());
          if (c["data"]["tag"] == "Warp") ranges.push_back(c["data"]["distance"].get<int64_t>());
        }
        // The other parts are all there; only tier 1 may go without an engine.
        tags.insert("Warp");
        // Warp was just added by hand, so a missing engine does not fail here; the count below
        // judges it.
        EXPECT_EQ(tags, (std::set<std::string>{"Armor", "Cargo", "Impulse", "Shield", "Warp", "Weapon"})) << hull;
        // No engine is accepted only on the first tier. On a later tier, none compares 0 with 1
        // and fails, and two engines fail on any tier.
        EXPECT_EQ(ranges.size(), t == 0 && ranges.empty() ? 0u : 1u) << "hull " << hull << " tier " << t + 1;
        engines.push_back(ranges.empty() ? 0 : ranges[0]);
      }
      if (engines[0] == 0) ++without_first_engine;
      for (size_t t = 1; t < engines.size(); ++t) {
        EXPECT_GE(engines[t], engines[t - 1]) << "hull " << hull << " tier " << t + 1;
        EXPECT_GT(engines[t], 0) << "hull " << hull << " tier " << t + 1;
        // An unchanged range is a skipped tier if the top engine still beats it, otherwise a flat
        // top. Ranges 10, 10, 20 count one skipped tier; 10, 20, 20 count one flat top.
        if (engines[t] == engines[t - 1])
          (t + 1 < engines.size() && engines.back() > engines[t] ? skipping_a_tier : flat_at_the_top) += 1;
      }
    }
    EXPECT_EQ(types, (std::set<int64_t>{0, 1, 2, 3}));
    EXPECT_GE(without_first_engine, 1u);
    EXPECT_GE(skipping_a_tier, 1u);
    if (s->options.scale == CatalogScale::full) {
      EXPECT_GE(flat_at_the_top, 1u);
    }
  }
}

TEST_F(SampleFleet, WarpResearchForAllShipsAFactionAndNamedHullsWithFlatValues) {
  for (const Sample* s : samples()) {
    SCOPED_TRACE(scale_name(*s));
    // Gathered across the projects and checked after the loop, since a single project shows only
    // some of these traits.
    std::set<std::string> scopes, factions;
    std::set<int64_t> named_hulls;
    bool consumes = false, own_file = false;
    for (const Warp& w : s->warp) {
      SCOPED_TRACE(w.text);
      scopes.insert(w.scope);
      if (w.scope == "faction") factions.insert(w.faction);
      if (w.scope == "ship") named_hulls.insert(w.hull);
      consumes = consumes || has(lower(w.text), "consumes a warp particle");
      own_file = own_file || w.from_own_file;
      // The total at each level, level 1 first, growing, one value a level.
      ASSERT_FALSE(w.values.empty());
      // The fatal check above makes index 0 valid. Strict growth also catches a list that holds
      // per-level steps of equal size instead of running totals.
      EXPECT_GT(w.values[0], 0);
      for (size_t i = 1; i < w.values.size(); ++i) EXPECT_GT(w.values[i], w.values[i - 1]);
      // Compared with the levels in the project's own file, so a level without a value or a
      // surplus value shows up even when the values came from the summary.
      EXPECT_EQ(w.values.size(), load(s->catalog / "research" / (std::to_string(w.rid) + ".json"))["levels"].size());
    }
    EXPECT_EQ(scopes, (std::set<std::string>{"all", "faction", "ship"}));
    EXPECT_TRUE(factions.count("federation"));
    // Two hulls, one name inside the other, each matched to its own project.
    bool nested = false;
    // Pairs are visited in both orders, so it does not matter which of the two names is the
    // longer.
    for (int64_t a : named_hulls)
      for (int64_t b : named_hulls)
        if (a != b && has(lower(s->ship_names.at(b)), lower(s->ship_names.at(a)))) nested = true;
    EXPECT_TRUE(nested);
    EXPECT_TRUE(consumes);
    EXPECT_TRUE(own_file) << "a project whose values are only in its own file";
    // Texts a range total leaves out: an officer on duty, and a percentage.
    EXPECT_TRUE(std::any_of(s->warp_texts.begin(), s->warp_texts.end(), [](const std::string& t) { return has(t, "on duty"); }));
    // Each counted project also has a text in this number, so an excess can only come from
    // projects that read_warp dropped after the on-duty check.
    const auto off_duty = std::count_if(s->warp_texts.begin(), s->warp_texts.end(), [](const std::string& t) { return !has(t, "on duty"); });
    EXPECT_GT(off_duty, static_cast<long>(s->warp.size())) << "a percentage warp research";
  }
}

TEST_F(SampleFleet, AccountShipsAreFittedWithTheirOwnHullsParts) {
  for (const Sample* s : samples()) {
    SCOPED_TRACE(scale_name(*s));
    std::map<int64_t, size_t> types;
    size_t engine_out = 0, empty_slot = 0, building_next = 0;
    ASSERT_GE(s->records("ship").size(), 10u);
    for (const auto& [key, ship] : s->records("ship").items()) {
      SCOPED_TRACE(ship.dump());
      const int64_t hull = ship["hull_id"].get<int64_t>();
      // Fatal, like the tier bounds below, because the lookups by hull and the indexing by tier -
      // 1 rely on them.
      ASSERT_TRUE(s->ship_summary.count(hull));
      const Json& summary = s->ship_summary.at(hull);
      const int64_t tier = ship["tier"].get<int64_t>(), level = ship["level"].get<int64_t>();
      ASSERT_GE(tier, 1);
      ASSERT_LE(tier, summary["max_tier"].get<int64_t>());
      EXPECT_GE(level, 1);
      // Five levels for each tier, capped by the hull: a tier 3 ship may reach level 15, or less
      // if the hull's max_level is lower.
      EXPECT_LE(level, std::min(tier * 5, summary["max_level"].get<int64_t>()));
      EXPECT_GE(ship["level_percentage"].get<double>(), 0.0);
      EXPECT_LT(ship["level_percentage"].get<double>(), 1.0);
      ++types[summary["hull_type"].get<int64_t>()];

      const auto parts = s->tier_parts(hull);
      std::set<int64_t> fitted;
      bool empty = false;
      for (const Json& c : ship["components"]) {
        const int64_t id = c.get<int64_t>();
        // An id of 0 marks an empty slot, not a part, so it is noted and kept out of the ownership
        // check.
        if (id == 0) {
          empty = true;
          continue;
        }
        EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const auto& t) { return t.count(id) > 0; })) << id;
        fitted.insert(id);
      }
      // Adds one for the ship, however many of its slots are empty.
      empty_slot += empty;
      // Takes the index from 0, not the tier number, so the ship's own tier is tier - 1 and the
      // next one is tier.
      auto fitted_of = [&](size_t t) {
        return static_cast<size_t>(std::count_if(parts[t].begin(), parts[t].end(), [&](int64_t id) { return fitted.count(id) > 0; }));
      };
      for (size_t t = 0; t < parts.size(); ++t) {
        const int64_t number = static_cast<int64_t>(t) + 1;
        // For a tier 3 ship, tiers 1 and 2 must be complete and tiers from 5 up untouched. Tier 4
        // may be partly built and tier 3 is judged after the loop.
        if (number < tier) {
          EXPECT_EQ(fitted_of(t), parts[t].size()) << "tier " << number;
        } else if (number > tier + 1) {
          EXPECT_EQ(fitted_of(t), 0u) << "tier " << number;
        }
      }
      // Most of its own tier, never all of it.
      const size_t own = fitted_of(static_cast<size_t>(tier - 1));
      EXPECT_LT(own, parts[static_cast<size_t>(tier - 1)].size());
      // Doubling avoids rounding: of 5 parts at least 3 must be fitted, and of 6 at least 3.
      EXPECT_GE(own * 2, parts[static_cast<size_t>(tier - 1)].size());
      const int64_t engine = s->tier_engine(hull, tier);
      // A tier that has no engine at all returns 0 and does not count as a ship missing one.
      if (engine && !fitted.count(engine)) ++engine_out;
      if (tier < static_cast<int64_t>(parts.size()) && fitted_of(static_cast<size_t>(tier)) > 0) ++building_next;
    }
    EXPECT_GE(types.size(), 3u);
    // Indexing a map adds a missing key, so the check on types.size() has to come before this one.
    EXPECT_GE(types[1], 2u) << "survey ships";
    EXPECT_GE(engine_out, 1u) << "a ship without its own tier's engine";
    EXPECT_GE(empty_slot, 1u);
    EXPECT_GE(building_next, 1u) << "a ship with parts built for its next tier";
  }
}

TEST_F(SampleFleet, AHandfulCanTierUpAndWarpResearchGoesFromUntouchedToMaxed) {
  for (const Sample* s : samples()) {
    SCOPED_TRACE(scale_name(*s));
    size_t ready = 0, short_of = 0;
    // Ships already at the top tier give no answer and are counted on neither side.
    for (const auto& [key, ship] : s->records("ship").items())
      if (const auto r = s->next_tier_ready(ship)) ++(*r ? ready : short_of);
    EXPECT_GE(ready, 3u);
    EXPECT_GT(short_of, ready);
    size_t maxed = 0, untouched = 0;
    for (const Warp& w : s->warp) {
      // A record is required even at level 0, so an untouched project below is one the account
      // lists, not one it lacks.
      ASSERT_TRUE(s->records("research").contains(std::to_string(w.rid))) << w.text;
      maxed += s->level_of(w.rid) == w.max;
      untouched += s->level_of(w.rid) == 0;
    }
    EXPECT_GE(maxed, 1u);
    EXPECT_GE(untouched, 1u);
  }
}

TEST_F(SampleFleet, TheDemoAccountsLongestRangeFallsShortOfAFewSuggestedMissions) {
  const Sample& s = *full_;
  int64_t best = 0;
  for (const auto& [key, ship] : s.records("ship").items()) best = std::max(best, s.total_range(ship));
  // With a best range of 0, each mission that needs warp would count as beyond reach and the
  // comparison would say nothing.
  ASSERT_GT(best, 0);

  const data::Snapshot snap = data::snapshot_for(std::make_shared<const Json>(s.state));
  const auto view = data::whats_next(snap);
  size_t beyond = 0, within = 0;
  for (const char* list : {"missed", "stretch", "current", "upcoming", "holodeck"})
    for (const Json& m : (*view)[list]) {
      const Json* detail = snap.cat().detail(m["id"].get<int64_t>());
      ASSERT_NE(detail, nullptr);
      // The completion range is preferred; if it is absent, not a number or 0, the mission's plain
      // warp value is used. A completion range of 0 with a warp of 30 gives 30.
      int64_t need = detail->value("warp_for_completion", Json()).is_number() ? (*detail)["warp_for_completion"].get<int64_t>() : 0;
      if (need == 0) need = detail->value("warp", int64_t{0});
      // Missions without a warp need, and those above 500, are left out of both counts.
      if (need == 0 || need > 500) continue;
      ++(need > best ? beyond : within);
    }
  EXPECT_GE(beyond, 1u) << "longest range " << best;
  // Keeps the unreachable ones a small minority: with 3 beyond, at least 13 must be within range.
  EXPECT_GT(within, beyond * 4) << "longest range " << best;
}

TEST(SampleFleetSync, AShipKeepsItsHullTierAndPartsFromSyncToSync) {
  ModSim sim(ModSimOptions::for_catalog({CatalogScale::small, 1, "1"}));
  std::map<int64_t, Json> first;
  size_t again = 0;
  auto check = [&](const Json& batch) {
    // Taken by copy because the record is altered before it is compared.
    for (Json r : batch) {
      if (r["type"] != "ship") continue;
      // The one field allowed to differ between syncs. The rest of the record, level included,
      // must be identical to the ship's first appearance.
      r.erase("level_percentage");
      const int64_t psid = r["psid"].get<int64_t>();
      if (auto seen = first.find(psid); seen != first.end()) {
        EXPECT_EQ(r, seen->second);
        ++again;
      } else {
        first.emplace(psid, r);
      }
    }
  };
  check(sim.login_dump(2000));
  for (int i = 0; i < 40; ++i) check(sim.incremental(20));
  check(sim.login_dump(2000));
  // Without repeated ships the comparison above would never run and the test would pass on
  // nothing.
  EXPECT_GE(again, 10u);
}

}  // namespace
}  // namespace quenlow::testing
