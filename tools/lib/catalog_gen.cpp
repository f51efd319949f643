/*
 * Turns a seed and a scale into a sample catalog on disk, or into the list of ids that catalog
 * contains. Both start by building the same in-memory world, whose builders run in a fixed order
 * and share its set of used ids. For files, a set of writers then passes the finished world to one
 * sink, which chooses the paths for the site or local layout and counts what it writes. The id
 * list is read from a newly built world and not from the files, so it matches a catalog on disk
 * when both were made with the same options.
 */
#include "lib/catalog_gen.h"

#include <fstream>
#include <stdexcept>

#include "lib/catalog_gen_world.h"
#include "util/files.h"

namespace quenlow::tools {

namespace fs = std::filesystem;

const std::vector<std::string>& catalog_categories() {
  static const std::vector<std::string> names = {
      "ship",   "officer",  "research", "building",   "system",        "hostile",   "mission",
      "resource", "consumable", "forbidden_tech", "hazards", "planetary_base", "pvp_bands", "wave_defense"};
  return names;
}

const std::vector<std::string>& catalog_translation_tables() {
  static const std::vector<std::string> names = {
      "mission_titles", "ships",      "ship_buffs",  "ship_components", "officers",         "officer_names",
      "officer_buffs",  "officer_flavor_text", "research", "systems", "starbase_modules", "materials",
      "factions",       "blueprints", "traits",      "consumables",     "forbidden_tech",   "loyalty"};
  return names;
}

const std::vector<std::string>& catalog_detail_categories() {
  static const std::vector<std::string> names = {"mission", "building", "ship", "officer", "system", "research"};
  return names;
}

namespace catgen {

// The same seed, purpose and item give the same stream again, whatever other streams have drawn.
// Extra draws for one item therefore don't shift the values of the next.
SeededRandom stream(uint64_t seed, std::string_view purpose, int64_t item) {
  // FNV-1a over the purpose, folded with the seed and the item so each stream is independent.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : purpose) h = (h ^ c) * 1099511628211ull;
  SeededRandom mix(seed ^ (h * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(item) * 0xC2B2AE3D27D4EB4Full));
  return SeededRandom(mix.next());
}

// Draws until the id is new to the whole world, not just to one kind of item. The range must still
// hold an unused id, or the loop doesn't end.
int64_t World::fresh_id(SeededRandom& rng, int64_t lo, int64_t hi) {
  for (;;) {
    int64_t id = rng.range(lo, hi);
    if (used_ids.insert(id).second) return id;
  }
}

// Returns the first match as a pointer to the element itself, so don't keep it across changes to
// the resource list.
const Resource* World::resource_named(std::string_view name) const {
  for (const auto& r : resources)
    if (r.name == name) return &r;
  return nullptr;
}

int64_t World::resource_id(std::string_view name) const {
  const Resource* r = resource_named(name);
  // Zero stands for a name that isn't in the list.
  return r ? r->id : 0;
}

Json tr(int64_t id, std::string_view key, std::string_view text) {
  Json e = Json::object();
  e["id"] = id;
  e["key"] = key;
  e["text"] = text;
  return e;
}

Json tr_null(std::string_view key, std::string_view text) {
  Json e = Json::object();
  e["id"] = nullptr;
  e["key"] = key;
  e["text"] = text;
  return e;
}

// Adds a name in one of the imperfect forms a reader of the catalog must cope with. Noise 1 leaves
// the name out, 2 gives only spaces, and 3 puts a blank entry before the real one. Other values
// write the name normally, and only there does stale_repeat count.
void name_entry(Json& table, int64_t id, std::string_view key, const std::string& name, int noise,
                bool stale_repeat) {
  switch (noise) {
    case 1:
      return;
    case 2:
      table.push_back(tr(id, key, "   "));
      return;
    case 3:
      table.push_back(tr(id, key, " \n"));
      table.push_back(tr(id, key, name));
      return;
    default:
      table.push_back(tr(id, key, name));
      // The stale text comes second because the first non-blank entry for an id is the real one:
      // "Velan" is followed by "Velan (old)".
      if (stale_repeat) table.push_back(tr(id, key, name + " (old)"));
  }
}

Json amounts(const std::vector<std::pair<int64_t, int64_t>>& costs) {
  Json list = Json::array();
  for (const auto& [rid, amount] : costs) {
    Json c = Json::object();
    c["resource_id"] = rid;
    c["amount"] = amount;
    list.push_back(std::move(c));
  }
  return list;
}

// Names from syllables: pronounceable, never real.
namespace {
const std::vector<std::string> kStarts = {"Vel", "Or", "Kes", "Tam", "Ryn", "Dav", "Sol", "Ix", "Mar", "Quel",
                                          "Bre", "Hal", "Zan", "Eth", "Cor", "Lun", "Pra", "Thal", "Ves", "Nor",
                                          "Ash", "Gil", "Ul", "Kor", "Sev", "Tir", "Yar", "Fen", "Jor", "Mel"};
const std::vector<std::string> kMiddles = {"a", "e", "i", "o", "u", "ae", "ia", "or", "en", "ar", "ys", "el"};
const std::vector<std::string> kEnds = {"n", "th", "ra", "x", "ris", "don", "mir", "ka", "lon", "s",
                                        "vek", "dra", "nos", "tis", "ra", "bel", "rin", "gar"};
// Repeated empty entries act as weights: four of the ten leave a name without a suffix.
const std::vector<std::string> kSuffixes = {"", "", "", "", " Prime", " II", " III", " Reach", " Drift", " Major"};
const std::vector<std::string> kFirst = {"Ara", "Bexa", "Corin", "Dax", "Elen", "Farid", "Gwen", "Hiro", "Isel",
                                         "Joss", "Kaida", "Leto", "Mira", "Nash", "Orla", "Pell", "Quin", "Rhea",
                                         "Sato", "Tavi", "Uma", "Voss", "Wren", "Yara", "Zed", "Ivo", "Nell"};
const std::vector<std::string> kAdjectives = {"Silent", "Broken", "Distant", "Hidden", "Burning", "Frozen",
                                              "Lost",   "Final",  "Crimson", "Hollow", "Shattered", "Bright",
                                              "Ancient", "Fallen", "Rising", "Quiet", "Iron", "Pale"};
const std::vector<std::string> kNouns = {"Signal", "Frontier", "Accord", "Harvest", "Echo",   "Vigil", "Reckoning",
                                         "Passage", "Covenant", "Beacon", "Tide",  "Horizon", "Gambit", "Ember",
                                         "Descent", "Remnant", "Oath", "Crossing", "Veil", "Engine"};

// Joins a start, one or two middles and an end: "Vel", "a" and "n" make "Velan".
std::string word(SeededRandom& rng) {
  std::string s = rng.pick(kStarts) + rng.pick(kMiddles);
  if (rng.chance(0.4)) s += rng.pick(kMiddles);
  return s + rng.pick(kEnds);
}
}  // namespace

std::string system_name(SeededRandom& rng) { return word(rng) + rng.pick(kSuffixes); }
std::string person_name(SeededRandom& rng) { return rng.pick(kFirst) + " " + word(rng); }
// Eighteen adjectives, twenty nouns and the optional article allow 720 titles, so repeats are
// possible and a caller that needs distinct ones must check for them.
std::string title_words(SeededRandom& rng) {
  if (rng.chance(0.5)) return "The " + rng.pick(kAdjectives) + " " + rng.pick(kNouns);
  return rng.pick(kAdjectives) + " " + rng.pick(kNouns);
}

World build_world(const CatalogGenOptions& options) {
  World w;
  // The options and the scale flag are set before the first builder runs, since the builders
  // receive nothing but the world.
  w.options = options;
  w.full = options.scale == CatalogScale::full;
  // Keep this order: builders add to the same world, and an id already taken by an earlier one
  // makes fresh_id draw again, so moving a step can change the ids a seed gives.
  build_economy(w);
  build_galaxy(w);
  build_crew(w);
  build_station(w);
  fill_resources(w);
  build_factions(w);
  build_missions(w);
  add_faction_rewards(w);
  return w;
}

void Sink::version(const std::string& text) {
  put("version.txt", text);
}

void Sink::summary(std::string_view category, const Json& items) {
  std::string name(category);
  // For "ship" this is ship/summary.json in the site layout and summary/ship.json in the local
  // one.
  put(site_ ? fs::path(name) / "summary.json" : fs::path("summary") / (name + ".json"), items.dump());
}

void Sink::translation(std::string_view table, const Json& entries) {
  std::string name(table);
  put(site_ ? fs::path("translations") / "en" / (name + ".json") : fs::path("translations") / (name + ".json"),
      entries.dump());
}

void Sink::detail(std::string_view category, int64_t id, const Json& item) {
  buffer_.clear();
  buffer_ = item.dump();
  // Detail files have the same place in both layouts, for example ship/42.json.
  put(fs::path(std::string(category)) / (std::to_string(id) + ".json"), buffer_);
}

void Sink::put(const fs::path& relative, const std::string& text) {
  const fs::path target = root_ / relative;
  const std::string dir = files::utf8(target.parent_path());
  // Remembering the folders already made saves a file system call for each further file in them.
  if (made_dirs_.insert(dir).second) fs::create_directories(target.parent_path());
  // Binary mode writes line breaks unchanged, so the byte count below equals the file's size.
  std::ofstream f(target, std::ios::binary | std::ios::trunc);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  f.close();
  // Checked after closing because buffered data may reach the disk only then, and a full disk
  // would show up at that point. The exception leaves the file out of the totals.
  if (!f) throw std::runtime_error("cannot write " + files::utf8(target));
  stats.files += 1;
  stats.bytes += text.size();
}

namespace {
CatalogGenStats generate(const fs::path& root, const CatalogGenOptions& options, bool site) {
  // The world is complete and constant from here on, so the writers can't alter what a later one
  // sees.
  const World w = build_world(options);
  Sink out(root, site);
  write_economy(w, out);
  write_galaxy(w, out);
  write_station(w, out);
  write_crew(w, out);
  write_missions(w, out);
  // Written last, as the downloader does: its presence marks a complete catalog.
  out.version(options.version);
  return out.stats;
}
}  // namespace

}  // namespace catgen

CatalogGenStats generate_catalog_site_stats(const fs::path& root, const CatalogGenOptions& options) {
  return catgen::generate(root, options, true);
}

CatalogGenStats generate_catalog_local_stats(const fs::path& catalog_dir, const CatalogGenOptions& options) {
  return catgen::generate(catalog_dir, options, false);
}

void generate_catalog_site(const fs::path& root, const CatalogGenOptions& options) {
  generate_catalog_site_stats(root, options);
}

void generate_catalog_local(const fs::path& catalog_dir, const CatalogGenOptions& options) {
  generate_catalog_local_stats(catalog_dir, options);
}

CatalogIds catalog_ids(const CatalogGenOptions& options) {
  const catgen::World w = catgen::build_world(options);
  CatalogIds ids;
  for (const auto& m : w.missions) ids.missions.push_back(m.id);
  for (const auto& s : w.systems) ids.systems.push_back(s.id);
  for (const auto& r : w.resources) ids.resources.push_back(r.id);
  for (const auto& o : w.officers) ids.officers.push_back(o.id);
  for (const auto& s : w.ships) {
    ids.ships.push_back(s.id);
    ShipShape shape{s.grade, s.hull_type, s.max_tier, s.max_level, s.blueprint, {}, {}};
    // Each entry holds one tier's component ids with the engine's place first, and must not be
    // empty. Parts {0, 11, 12} give the tier {11, 12} and engine 0: the gap is dropped from the
    // components but kept among the engines, so both lists still have one entry per tier.
    for (const auto& parts : s.parts) {
      std::vector<int64_t> tier;
      for (int64_t id : parts)
        if (id) tier.push_back(id);
      shape.tiers.push_back(std::move(tier));
      shape.engines.push_back(parts.front());
    }
    ids.ship_shapes.push_back(std::move(shape));
  }
  for (const auto& r : w.research) {
    // Ids, maximum levels and rows are pushed together so that one index fits all three lists;
    // warp_research is a subset with its own indexes.
    ids.research.push_back(r.id);
    ids.research_max_levels.push_back(r.max_level);
    ids.research_rows.push_back(r.row);
    if (!r.warp_values.empty()) ids.warp_research.push_back(r.id);
  }
  // The hulls named by ship warp research: the pair whose names nest.
  if (w.ships.size() > 10) ids.warp_hulls = {w.ships[2].id, w.ships[10].id};
  for (const auto& b : w.buildings) {
    ids.buildings.push_back(b.id);
    // Found by its exact name, so renaming the building where it is created leaves the id at -1.
    if (b.name == "Research Lab") ids.research_lab_id = b.id;
  }
  for (const auto& h : w.hostiles) ids.hostiles.push_back(h.id);
  ids.artifacts = catgen::artifact_ids(w);
  // Tokens and alliance points are recognised by name and reputation by kind; a renamed token
  // would drop out of this list without an error.
  for (const auto& r : w.resources)
    if (r.kind == "reputation" || r.name.ends_with("Recruit Token") || r.name == "Alliance Points")
      ids.faction_resources.emplace_back(r.id, r.name);
  for (const auto& [id, name] : catgen::log_only_missions()) ids.log_only_missions.push_back(id);
  ids.ops_building_id = catgen::kOps;
  return ids;
}

}  // namespace quenlow::tools
