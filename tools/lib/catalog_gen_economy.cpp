// Factions, resources and the small catalogs (consumables, forbidden tech, hazards, loyalty).
#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

// Appends one resource to w.resources, so a caller can still adjust it through w.resources.back().
// A nonzero fixed_id is used as it stands and entered in used_ids; zero means the id is drawn from
// rng. The loca and art numbers are drawn either way, so the order of calls decides which numbers
// each resource gets.
void add_resource(World& w, SeededRandom& rng, std::string name, std::string kind, int grade, int rarity,
                  bool mineable, std::string description = {}, int64_t fixed_id = 0) {
  Resource r;
  r.id = fixed_id ? fixed_id : w.fresh_id(rng);
  if (fixed_id) w.used_ids.insert(fixed_id);
  r.loca = w.fresh_id(rng, 10000, 9999999);
  r.art = rng.range(100, 9999);
  // The code comes from the name with spaces and hyphens turned into underscores, so "Trellium-D"
  // gives "Resource_Trellium_D". It has to be built before the name is moved into the resource
  // below.
  std::string code;
  for (char c : name) code += (c == ' ' || c == '-') ? '_' : c;
  r.code = "Resource_" + code;
  r.name = std::move(name);
  r.kind = std::move(kind);
  r.grade = grade;
  r.rarity = rarity;
  r.mineable = mineable;
  r.description = std::move(description);
  w.resources.push_back(std::move(r));
}

}  // namespace

// Adds the factions and the hand-written resources. All random numbers come from one stream in
// call order, so a line added in the middle shifts the ids of everything after it, while one added
// at the end leaves the earlier ones alone. build_galaxy looks these resources up by their exact
// names.
void build_economy(World& w) {
  auto rng = stream(w.options.seed, "economy");
  const std::vector<std::pair<int64_t, std::string>> factions = {
      {kFederation, "Federation"}, {kKarvan, "Karvan"},   {kSelvan, "Selvan"},     {kSwarm, "Swarm"},
      {kCogren, "Cogren"},         {kEclipse, "Eclipse"}, {kRogue, "Rogue"},       {kAssimilated, "Assimilated"},
      {kOrvessi, "Orvessi"},       {kAugmented, "Augmented"}, {kZerhan, "Zerhan Raiders"}, {kNameless, ""}};
  // Faction ids are fixed, so each is entered in used_ids before the loca is drawn. The nameless
  // faction keeps an empty name and still gets a loca; write_economy then writes no name text for
  // it.
  for (const auto& [id, name] : factions) {
    w.used_ids.insert(id);
    w.factions.push_back({id, w.fresh_id(rng, 10000, 9999999), name});
  }

  add_resource(w, rng, "Parsteel", "core", 0, 1, true, "Used in building, ship and research upgrades.");
  add_resource(w, rng, "Tritanium", "core", 0, 1, true, "A <b>rare</b> metal for advanced upgrades.");
  add_resource(w, rng, "Dilithium", "core", 0, 1, true, "Crystals that power warp cores.");
  add_resource(w, rng, "Latinum", "core", 0, 2, true, "Gold-pressed currency, mined in neutral space.");
  // Each grade adds six resources, a raw and a refined one for each of three kinds: 18 at the
  // small scale (grades 2 to 4) and 30 at the full one (2 to 6). The upper limits must match the
  // clamps in pick_mines and build_galaxy, which build names for these same grades.
  for (int g = 2; g <= (w.full ? 6 : 4); ++g) {
    for (const char* kind : {"Ore", "Gas", "Crystal"}) {
      std::string lower = kind;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Only the raw form is mineable. Rarity follows the grade and stops at 4: grade 2 gives 1,
      // grade 5 gives 4, and grade 6 gives 4 as well.
      add_resource(w, rng, fmt::format("{}★ Raw {}", g, kind), lower, g, std::min(4, g - 1), true);
      // Odd grades get a description and even ones an empty string, so the catalog holds both
      // cases; write_economy adds no description text for the empty ones.
      add_resource(w, rng, fmt::format("{}★ Refined {}", g, kind), lower, g, std::min(4, g - 1), false,
                   g % 2 ? "Refined at the Refinery from raw materials." : "");
    }
  }
  add_resource(w, rng, "Σ Raw Crystal", "crystal", 5, 3, true);
  add_resource(w, rng, "Isogen Tier 1", "special", 0, 3, true, "Mined in Isogen-rich systems.");
  add_resource(w, rng, "Transogen", "special", 0, 3, true);
  add_resource(w, rng, "Trellium-D", "special", 0, 3, true);
  add_resource(w, rng, "Corrupted Data", "data", 0, 2, true, "Data mined in Augmented space.");
  add_resource(w, rng, "Decoded Data", "data", 0, 2, true);
  add_resource(w, rng, "Augment Credits", "currency", 0, 2, false);
  add_resource(w, rng, "1M Dilithium Token", "token", 0, 3, false, "Opens into 1,000,000 Dilithium.");
  add_resource(w, rng, "100K Parsteel Token", "token", 0, 2, false);
  add_resource(w, rng, "10K Tritanium Token", "token", 0, 2, false);
  add_resource(w, rng, "Ascend Key", "special", 0, 4, false);
  add_resource(w, rng, "Ascension Commission Approval", "special", 0, 4, false,
                "Granted to eligible commanders at Operations 39.");
  for (const char* f : {"Federation", "Karvan", "Selvan"})
    add_resource(w, rng, std::string(f) + " Credits", "credit", 0, 2, false, "Earned from faction missions.");
  add_resource(w, rng, "Terran Credits", "credit", 0, 3, false);
  add_resource(w, rng, "Maverick Marks", "credit", 0, 3, false);
  // These three carry fixed ids in the last argument. No id is drawn for them, but their loca and
  // art numbers still come from the stream.
  add_resource(w, rng, "Syndicate XP", "currency", 0, 2, false, "", 3374607211);
  add_resource(w, rng, "Alliance Reserve Chits", "currency", 0, 2, false, "", 2311131421);
  add_resource(w, rng, "Outlaw Favor", "currency", 0, 3, false, "", 3534778799);
  const std::vector<std::string> artifact_currencies = {
      "Artifact_Standard_Gacha", "Artifact_Premium_Gacha", "M55_Isolytic_Gacha_Currency",
      "Temporal_Artifact_ShardTokens", "Artifact_Choice_Token_Unc", "Artifact_Choice_Token_Rare",
      "M80_Artifact_Conversion_Tokens", "Artifact_Dust", "Temporal_Artifact_Dust", "Artifact_Hall_Upgrade"};
  const std::vector<std::string> artifact_names = {
      "Artifact Restoration Key", "Premium Restoration Key", "Isolytic Restoration Key", "Temporal Shard Token",
      "Uncommon Artifact Choice Token", "Rare Artifact Choice Token", "Artifact Conversion Token",
      "Artifact Dust", "Temporal Artifact Dust", "Gallery Upgrade Parts"};
  // The two lists are read by the same index, so they must keep the same length and order.
  for (size_t i = 0; i < artifact_currencies.size(); ++i) {
    add_resource(w, rng, artifact_names[i], "currency", 0, 3, false, "Spent on artifacts.");
    // Replaces the code that add_resource made from the name. "Gallery Upgrade Parts", for one,
    // ends up with "Resource_Artifact_Hall_Upgrade", so code and name can't be derived from each
    // other here.
    w.resources.back().code = "Resource_" + artifact_currencies[i];
  }
  // Progress counters: only missions move them; one with a description, one without.
  add_resource(w, rng, "Distress Beacons Answered", "counter", 0, 1, false);
  add_resource(w, rng, "Survey Samples", "counter", 0, 1, false, "Collected during survey missions.");
  // Name noise the model must fall back on.
  add_resource(w, rng, "Quantum Residue", "special", 0, 2, false);
  // The noise value belongs to the resource just added, so this line must directly follow its
  // add_resource call. write_economy hands it to name_entry when the name text is written.
  w.resources.back().noise = 1;
  add_resource(w, rng, "Stellar Dust", "special", 0, 2, false);
  w.resources.back().noise = 2;
  add_resource(w, rng, "Graviton Coil", "special", 0, 2, false, "A part for advanced refits.");
  w.resources.back().noise = 3;
}

// Fills the resource list up to the scale's size with plain special materials.
void fill_resources(World& w) {
  // A stream of its own keeps the number of filler resources from changing the draws of
  // build_economy.
  auto rng = stream(w.options.seed, "resource-fill");
  // The target is a floor, not a cap: a list that is already longer, such as the 57 resources
  // build_economy makes at the small scale, is left as it is.
  const size_t target = w.full ? 1500 : 50;
  static const std::vector<std::string> kinds = {"Alloy", "Isotope", "Circuit", "Lattice", "Catalyst", "Relic",
                                                 "Fragment", "Matrix", "Essence", "Core Sample"};
  int n = 0;
  while (w.resources.size() < target) {
    std::string name = fmt::format("{} {}", system_name(rng), rng.pick(kinds));
    // A name already in the list gets a number. The counter is shared by all names, so the first
    // clash ends in 1 and the next in 2, even when the two names differ.
    if (w.resource_named(name)) name += fmt::format(" {}", ++n);
    add_resource(w, rng, name, "special", static_cast<int>(rng.range(0, 6)), static_cast<int>(rng.range(1, 4)),
                 false, rng.chance(0.5) ? "Found in events and faction stores." : "");
  }
}

// Writes what the build functions left in w and changes nothing there. Its random draws serve only
// the written files and come from a separate stream, so they don't affect the world itself.
void write_economy(const World& w, Sink& out) {
  auto rng = stream(w.options.seed, "economy-files");
  Json summary = Json::array(), materials = Json::array(), blueprints = Json::array();
  materials.push_back(tr_null("resource_name", "Unnamed"));
  for (const auto& r : w.resources) {
    Json e = Json::object();
    e["id"] = r.id;
    e["loca_id"] = r.loca;
    e["resource_id"] = r.code;
    e["art_id"] = r.art;
    e["grade"] = r.grade;
    e["rarity"] = r.rarity;
    // Taken before the entry is pushed, so the index is the resource's position in the list,
    // starting at 0.
    e["sorting_index"] = static_cast<int64_t>(summary.size());
    summary.push_back(std::move(e));
    // The chance is drawn for every resource, whatever its noise value, so setting noise on one
    // resource doesn't shift the draws for those after it.
    name_entry(materials, r.loca, "resource_name", r.name, r.noise, rng.chance(0.03));
    if (!r.description.empty()) materials.push_back(tr(r.loca, "resource_description", r.description));
    // A blueprint's name goes into this table in addition to its entry in materials, under the
    // same loca.
    if (r.kind == "blueprint") blueprints.push_back(tr(r.loca, "blueprint_name", r.name));
  }
  out.summary("resource", summary);
  out.translation("materials", materials);
  out.translation("blueprints", blueprints);

  Json faction_names = Json::array();
  for (const auto& f : w.factions)
    if (!f.name.empty()) faction_names.push_back(tr(f.loca, "faction_name", f.name));
  // Appends to the same array, with locas counted up from the highest faction loca, so it has to
  // run before the table is written.
  faction_texts(w, faction_names);
  out.translation("factions", faction_names);

  // Consumables: boosts with a buff value per level.
  Json consumables = Json::array(), consumable_texts = Json::array();
  const int n_consumables = w.full ? 120 : 8;
  for (int i = 0; i < n_consumables; ++i) {
    // Ids and locas are plain offsets from i, not drawn. With at most 120 consumables the two
    // ranges stay apart.
    const int64_t id = 800000 + i, loca = 880000 + i;
    Json c = Json::object();
    c["id"] = id;
    c["loca_id"] = loca;
    c["rarity"] = rng.range(1, 4);
    const bool pct = rng.chance(0.7);
    Json values = Json::array();
    // A percentage is stored as a fraction, and each level has its own draw, so values need not
    // rise: a draw of 25 at level 1 gives 0.25 and a draw of 5 at level 2 gives 0.10. Flat buffs
    // are 1000, 2000 and 3000 and use no draw.
    for (int lv = 1; lv <= 3; ++lv)
      values.push_back(Json{{"value", pct ? static_cast<double>(lv * rng.range(5, 25)) / 100.0 : lv * 1000}});
    c["buff"] = Json{{"values", values}, {"value_is_percentage", pct}};
    consumables.push_back(std::move(c));
    const std::string what = rng.pick(std::vector<std::string>{"Mining Speed", "Damage Against Hostiles",
                                                                "Repair Cost", "Cargo Capacity", "Research Speed"});
    // Every fifth consumable, starting with i = 3, has no long name, only the short one and the
    // description. The doubled braces come out of fmt as a literal {0:P0}, left in the text as a
    // placeholder for the buff value.
    if (i % 5 != 3) consumable_texts.push_back(tr(loca, "consumable_name", fmt::format("{{0:P0}} {} Boost", what)));
    consumable_texts.push_back(tr(loca, "consumable_name_short", what + " Boost"));
    consumable_texts.push_back(
        tr(loca, "consumable_description", fmt::format("Increases <b>{}</b> by {{0:P0}} for a while.", what)));
  }
  out.summary("consumable", consumables);
  out.translation("consumables", consumable_texts);

  // Forbidden and chaos tech.
  Json techs = Json::array(), tech_texts = Json::array();
  const std::vector<std::string> rarities = {"Common", "Uncommon", "Rare", "Epic"};
  const std::vector<std::pair<int64_t, std::string>> subtypes = {
      {770001, "Combat"}, {770002, "Economy"}, {770003, "Mining"}, {770004, "Defense"}};
  for (const auto& [sid, sname] : subtypes) tech_texts.push_back(tr(sid, "forbidden_tech_subtype_name", sname));
  const int n_techs = w.full ? 90 : 6;
  for (int i = 0; i < n_techs; ++i) {
    const int64_t id = 700000 + i, loca = 750000 + i;
    Json t = Json::object();
    t["id"] = id;
    t["loca_id"] = loca;
    // The first test wins: i = 20 meets both and gets type 2. The six techs of the small scale
    // stop at i = 5, so they have types 0 and 1 only.
    t["tech_type"] = i % 7 == 6 ? 2 : i % 3 == 2 ? 1 : 0;
    t["rarity"] = rng.pick(rarities);
    // Subtypes are dealt in turn, so i = 4 is back at the first. The subtype id also serves as the
    // id of its name text above.
    t["subtype"] = subtypes[static_cast<size_t>(i) % subtypes.size()].first;
    t["tier_max"] = rng.range(3, 6);
    techs.push_back(std::move(t));
    const std::string name = title_words(rng) + " Protocol";
    // Some names go under a different key, at i = 1, 5, 9 and so on, so a reader that knows only
    // forbidden_tech_name misses them.
    tech_texts.push_back(tr(loca, i % 4 == 1 ? "forbidden_tech_desc_name" : "forbidden_tech_name", name));
    tech_texts.push_back(tr(loca, "forbidden_tech_desc", "Boosts your ships against hostiles."));
    tech_texts.push_back(
        tr(loca, "forbidden_tech_description", "+{0:P0} Damage\n+{0:P0} Hull Health when <i>defending</i>"));
  }
  out.summary("forbidden_tech", techs);
  out.translation("forbidden_tech", tech_texts);

  Json hazards = Json::array();
  // The hazards come from build_galaxy, which must have run before this, or the list is written
  // empty.
  for (const auto& [id, name] : w.hazards) hazards.push_back(Json{{"id", id}, {"name", name}});
  out.summary("hazards", hazards);

  // Categories no view reads in depth: small lists of objects with an id.
  Json bases = Json::array(), bands = Json::array(), waves = Json::array();
  for (int i = 1; i <= 5; ++i) {
    bases.push_back(Json{{"id", 600000 + i}, {"level", i * 10}, {"defense_rating", i * 25000}});
    // The bands join without gap or overlap: 1 to 10, 11 to 20, up to 41 to 50.
    bands.push_back(Json{{"id", 610000 + i}, {"min_level", (i - 1) * 10 + 1}, {"max_level", i * 10}});
    waves.push_back(Json{{"id", 620000 + i}, {"wave", i}, {"hostile_level", 10 + i * 8}, {"waves", 10}});
  }
  out.summary("planetary_base", bases);
  out.summary("pvp_bands", bands);
  out.summary("wave_defense", waves);

  // Loyalty (Syndicate) texts: bonuses per Ops band, rewards per tier.
  Json loyalty = Json::array();
  const int tiers = w.full ? 60 : 4;
  for (int n = 1; n <= tiers; ++n) {
    for (int b = 1; b <= 2; ++b) {
      // The ids 501 and 502 repeat in every tier; only the tier number in the key tells the texts
      // apart, so a lookup needs both id and key.
      const int64_t bid = 500 + b;
      // The three percentages are one, two and three times the base. Tier 1 mining has base 3 and
      // reads 3%, 6% and 9%; tier 4 research has base 10 and reads 10%, 20% and 30%.
      const int base = n * 2 + b;
      loyalty.push_back(tr(bid, fmt::format("tier_{}_buff_collection_detailed_description", n),
                           fmt::format("<b>{}</b>. Gives a bonus by Operations level: 1-20: {}%, 21-40: {}%, 41-50: "
                                       "{}%. Bonus received when the tier is reached.",
                                       b == 1 ? "Mining speed" : "Research speed", base, base * 2, base * 3)));
      loyalty.push_back(tr(bid, fmt::format("tier_{}_buff_collection_reward_description", n),
                           b == 1 ? "+{0:P0} Mining Speed" : "+{0:P0} Research Speed"));
    }
    loyalty.push_back(tr(900 + n, fmt::format("tier_{}_reward_description", n),
                         fmt::format("{} Syndicate Crates", n * 2)));
  }
  out.translation("loyalty", loyalty);
}

}  // namespace quenlow::tools::catgen
