// Officers (abilities, ranks, traits) and ships (tiers, components, refits).
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

struct AbilityText {
  const char* name;
  const char* text;
  bool percent;
};

// Each text carries the words that mark it useful for an activity (mining, hostiles, armadas, PvP,
// base defense), and one for none.
const std::vector<AbilityText> kOfficerAbilities = {
    {"Deep Core", "Increases <color=#7fffd4>mining</color> speed by {0:0%}.", true},
    {"Cargo Master", "Increases protected cargo of the ship by {0:0%}.", true},
    {"Hunter", "Increases damage against <b>hostile</b> ships by {0:0%}.", true},
    {"Hostile Sweeper", "When fighting hostile ships, increases critical damage by {0:0%}.", true},
    {"Armada Leader", "Increases armada damage by {0:0%}.", true},
    {"Duelist", "Increases damage against player ships by {0:0%}.", true},
    {"Bulwark", "When defending the station, increases shield health by {0:0%}.", true},
    {"Platform Engineer", "Increases defense platform damage by {0:#,##0%}.", true},
    {"Quick Repairs", "Reduces repair time by {0:0%}.", true},
    {"Volley", "Fires {0} extra shots at the start of combat.", false},
    {"Opening Salvo", "The ship deals {0:N0} extra damage in the first round.", false}};

const std::vector<AbilityText> kShipAbilities = {
    {"Efficient Miner", "When mining <b>Dilithium</b>, increases cargo by {0:0%}.", true},
    {"Hunter Hull", "+{0:0%} damage against hostiles.", true},
    {"Armada Support", "Increases armada damage by {0:0%} for each ally.", true},
    {"Hardened", "Reduces damage taken by {0:0%} when defending.", true}};

const std::vector<std::string> kShipWords = {"Hawk", "Lance", "Warden", "Spire", "Mantis", "Harrow", "Corsair",
                                             "Vanguard", "Nomad", "Talon", "Marauder", "Sentinel", "Drifter"};

// Any pick is valid, as it wraps around the list; ships pass their plain index and so take the
// texts in turn. The description is always the short text plus one sentence, which nickname_text
// may later replace.
Ability make_ability(World& w, SeededRandom& rng, const std::vector<AbilityText>& texts, size_t pick) {
  const AbilityText& t = texts[pick % texts.size()];
  Ability a;
  a.id = w.fresh_id(rng, 10000000, 99999999);
  a.loca = w.fresh_id(rng, 10000, 9999999);
  a.name = t.name;
  a.short_desc = t.text;
  a.desc = std::string(t.text) + " The effect stacks with other <i>ship</i> bonuses.";
  a.percent = t.percent;
  const int64_t v = rng.range(0, 9);
  // One drawn value in ten gives -1, which ability_json takes as a sign to leave the field out,
  // and one gives 1. The others give 0.
  a.value_type = v == 0 ? -1 : v == 1 ? 1 : 0;
  return a;
}

// Makes one value per rank. It takes a draw from rng, so whether an ability is written or skipped
// affects what the caller draws from that stream afterwards.
Json ability_json(const Ability& a, int ranks, SeededRandom& rng) {
  Json j = Json::object();
  j["id"] = a.id;
  j["loca_id"] = a.loca;
  if (a.value_type >= 0) j["value_type"] = a.value_type;
  Json values = Json::array();
  // Drawn once for all ranks, so the values rise evenly. Step 3 gives 0.15 at rank 5 as a share,
  // and 3 * 2 * 250 = 1500 at rank 2 as an amount.
  const int64_t step = rng.range(2, 10);
  for (int r = 1; r <= ranks; ++r) {
    Json v = Json::object();
    v["value"] = a.percent ? static_cast<double>(step * r) / 100.0 : static_cast<double>(step * r * 250);
    // Rank 1 has 0.2 and rank 5 has 0.6. The cap matters only for ships with ten tiers, where rank
    // 10 would otherwise come to 1.1.
    v["chance"] = static_cast<double>(std::min<int64_t>(100, 10 + r * 10)) / 100.0;
    values.push_back(std::move(v));
  }
  j["values"] = std::move(values);
  return j;
}

// The rule on ids divisible by 7 is tested again in nickname_text, and the two must stay the same.
// with_name lets the caller leave out the name row alone.
void ability_texts(Json& table, const Ability& a, bool with_name) {
  if (with_name) table.push_back(tr(a.loca, "officer_ability_name", "<b>" + a.name + "</b>"));
  if (a.id % 7 != 0) table.push_back(tr(a.loca, "officer_ability_short_desc", a.short_desc));
  table.push_back(tr(a.loca, "officer_ability_desc", a.desc));
}

// The officers of the well-known community crews, spread over the list (never on an officer whose name
// is left out of the tables on purpose).
void name_crews(World& w) {
  static const char* const kCrew[] = {"Tamsin Verrow", "Orla Quennet", "Daxen Mirr",  "Ilse Varkov",
                                      "Reth Sandar",   "Mavo Kell",    "Pell Ardent", "Suni Tarrow",
                                      "Gorim Vast",    "Kestra Vole",  "Anwen Doss",  "Brak Hollin"};
  // With 350 officers the step is 29, so the names land on 0, 29, 58 and on to 319. With 20 it is
  // 1, and skipping officers 4 and 9 puts the last name on 13. The lower limit of 1 keeps the
  // names from piling up on one officer.
  const size_t step = std::max<size_t>(1, w.officers.size() / 12);
  size_t at = 0;
  for (const char* name : kCrew) {
    while (at < w.officers.size() && w.officers[at].noise) ++at;
    // With too few officers the remaining crew names are dropped.
    if (at >= w.officers.size()) break;
    Officer& o = w.officers[at];
    o.name = name;
    // The short name has to follow the new name, because nickname_text and the text tables read it
    // separately.
    o.short_name = o.name.substr(0, o.name.find(' '));
    at += step;
  }
}

// The long text of some officer abilities starts with the officer's name on a line of its own, and then
// calls the officer by a nickname ("Tamsy increases ...") or by the family name, as the game's texts do.
void nickname_text(Officer& o, size_t index) {
  // Rewrites only the long description; the short one stays as the source. It has to run after
  // name_crews, since the officer's name becomes part of the text.
  Ability& a = o.ability;
  // An ability without a short text (every seventh id) shows its long one, so that one stays plain.
  if (a.id % 7 == 0 || index % 3 == 2) return;
  const std::string text = a.short_desc;
  // Only texts that open with one of these two verbs can follow a name as a sentence. Others, such
  // as those starting with "When" or "Fires", keep the description from make_ability.
  std::string verb;
  for (const char* v : {"Increases ", "Reduces "})
    if (text.rfind(v, 0) == 0) verb = v;
  const size_t space = o.name.find(' ');
  if (verb.empty() || space == std::string::npos) return;
  // Index modulo 3 decides: 0 takes the nickname, 1 the family name, and 2 has already returned
  // above.
  const bool nickname = index % 3 == 0;
  if (nickname && o.short_name.size() < 5) return;  // "Tamsin" makes "Tamsy"; "Leto" makes nothing that reads well
  const std::string who = nickname ? o.short_name.substr(0, 4) + "y" : o.name.substr(space + 1);
  std::string rest = text;
  // The verb now stands in mid-sentence. The cast to unsigned char is needed because tolower is
  // undefined for negative values other than EOF.
  rest[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
  a.desc = "<b>" + o.short_name + "</b>\n" + who + " " + rest + " The effect stacks with other <i>ship</i> bonuses.";
}

// Every tier's parts, and its engine: the range grows with grade and tier (survey hulls reach a tenth
// further), except that some hulls have no engine in tier 1 and some keep the engine of the tier below
// for one tier, so that their next better engine is a later tier (or none, at the top).
void fit_ships(World& w) {
  // Runs on across all ships and tiers, so no two parts share an id, and no random draw is
  // involved.
  int64_t component_id = 70000000;
  for (size_t i = 0; i < w.ships.size(); ++i) {
    Ship& s = w.ships[i];
    const bool no_first_engine = i % 7 == 4;
    // Zero never equals a tier, so it means that no engine is repeated. Otherwise the result lies
    // between 2 and max_tier: ship 7 with six tiers gets 2 + 2 % 5 = 4.
    const int same_engine_tier = i % 3 == 1 && s.max_tier >= 2 ? 2 + static_cast<int>(i / 3) % (s.max_tier - 1) : 0;
    for (int t = 1; t <= s.max_tier; ++t) {
      std::vector<int64_t> ids;
      // Every slot takes a number, even the engine slot that is set to zero below, so a missing
      // engine doesn't shift the ids of other parts.
      for (size_t c = 0; c < kShipSlots.size(); ++c) ids.push_back(component_id++);
      // Grade 1 starts at 10 + 0 + 6 = 16 and gains 6 a tier; grade 3 at tier 2 reaches 10 + 56 +
      // 20 = 86. Hull type 1 then adds a tenth, cut down, which makes 94.
      int range = 10 + 28 * (s.grade - 1) + t * (4 + 2 * s.grade);
      if (s.hull_type == 1) range += range / 10;
      if (t == 1 && no_first_engine) {
        // A zero id tells write_crew to leave the part out of the tier. The range is zeroed with
        // it, and the engine check below relies on that.
        ids[0] = 0;
        range = 0;
      }
      // same_engine_tier is at least 2 when set, so the list already holds the tier below when
      // back() is read. If that tier has no engine there is nothing to repeat, and this tier keeps
      // its own range.
      if (t == same_engine_tier && s.engine.back() > 0) range = s.engine.back();
      s.parts.push_back(std::move(ids));
      s.engine.push_back(range);
    }
  }
}

}  // namespace

// Fills the officers, then the ships with their blueprint and refit shard resources. Both halves
// draw from one random stream, so an extra draw among the officers changes every ship as well.
void build_crew(World& w) {
  auto rng = stream(w.options.seed, "crew");
  // Officers go through the whole list, but ships use only the first four entries, so the order
  // matters to them.
  const std::vector<int64_t> factions = {kFederation, kKarvan, kSelvan, -1, kAugmented, kRogue, kSwarm, kZerhan};
  const std::vector<std::string> credits = {"Federation Credits", "Karvan Credits", "Selvan Credits"};
  const int n_officers = w.full ? 350 : 20;
  for (int i = 0; i < n_officers; ++i) {
    Officer o;
    o.id = w.fresh_id(rng);
    o.loca = w.fresh_id(rng, 10000, 9999999);
    o.art = rng.range(100, 9999);
    o.name = person_name(rng);
    o.short_name = o.name.substr(0, o.name.find(' '));
    // Spreads ten draws over four rarities: 0 to 2 give 1, 3 and 4 give 2, 5 to 7 give 3, and 8
    // and 9 give 4.
    o.rarity = 1 + static_cast<int>(rng.range(0, 9) * 4 / 10);
    o.klass = 1 + i % 3;
    o.faction = factions[static_cast<size_t>(i) % factions.size()];
    o.synergy = 1000 + i % 12;
    // A few officers, from index 7 on, say 0 in the summary, although write_crew still gives them
    // five ranks in the detail file.
    o.max_rank = i % 19 == 7 ? 0 : 5;
    // The chance is drawn only for rarity 1, because the test on rarity comes first.
    o.has_captain = o.rarity >= 2 || rng.chance(0.5);
    o.has_below = i % 5 != 4;
    // All three abilities are made even when has_captain or has_below is false. write_crew checks
    // those flags, so the unused ones don't appear in its output.
    o.captain = make_ability(w, rng, kOfficerAbilities, static_cast<size_t>(rng.range(0, 10)));
    o.ability = make_ability(w, rng, kOfficerAbilities, static_cast<size_t>(rng.range(0, 10)));
    o.below = make_ability(w, rng, kOfficerAbilities, static_cast<size_t>(rng.range(0, 10)));
    o.credit = w.resource_id(credits[static_cast<size_t>(i) % credits.size()]);
    // Must be set before name_crews runs, as that skips officers with a value other than zero.
    o.noise = i == 4 ? 1 : i == 9 ? 2 : 0;
    w.officers.push_back(std::move(o));
  }
  // Names come first, then the texts that quote them; the other way round the descriptions would
  // mention people who no longer exist.
  name_crews(w);
  for (size_t i = 0; i < w.officers.size(); ++i) nickname_text(w.officers[i], i);

  const int n_ships = w.full ? 150 : 12;
  for (int i = 0; i < n_ships; ++i) {
    Ship s;
    s.id = w.fresh_id(rng);
    s.loca = w.fresh_id(rng, 10000, 9999999);
    s.art = rng.range(100, 9999);
    s.name = fmt::format("{} {}", system_name(rng), rng.pick(kShipWords));
    if (i % 10 == 3) for (auto& c : s.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A later hull that carries an earlier one's name with a mark, as the game's successors do: one
    // name inside the other.
    if (i == 10) s.name = w.ships[2].name + " II";
    // Grades come in equal runs from 1 to 6: 25 ships each in the full world, two each in the
    // small one.
    s.grade = 1 + i * 6 / n_ships;
    s.rarity = 1 + static_cast<int>(rng.range(0, 3));
    s.hull_type = i % 4;
    s.faction = factions[static_cast<size_t>(i) % 4];
    s.faction_object = i % 5 == 2;
    // Higher grades have more tiers: grade 1 gets 4 to 6, while grade 6 starts at 9 and is held at
    // 10.
    s.max_tier = std::min(10, 3 + s.grade + static_cast<int>(rng.range(0, 2)));
    s.max_level = s.max_tier * 5;
    s.blueprints_required = s.grade * 40 + static_cast<int>(rng.range(0, 4)) * 10;
    Resource bp;
    bp.id = w.fresh_id(rng);
    bp.loca = w.fresh_id(rng, 10000, 9999999);
    bp.art = s.art;
    // The ship's name must be final by now, capitals and suffix included, because it is copied
    // into the blueprint's name.
    bp.name = s.name + " Blueprints";
    bp.code = fmt::format("Resource_Blueprint_{}", s.id);
    bp.kind = "blueprint";
    bp.grade = s.grade;
    bp.rarity = s.rarity;
    s.blueprint = bp.id;
    w.resources.push_back(std::move(bp));
    if (s.grade >= 2 && i % 5 != 0) {
      const int refits = static_cast<int>(rng.range(1, 3));
      for (int k = 0; k < refits; ++k) {
        Refit r;
        r.id = w.fresh_id(rng);
        r.loca = w.fresh_id(rng, 10000, 9999999);
        Resource shard;
        shard.id = w.fresh_id(rng);
        shard.loca = w.fresh_id(rng, 10000, 9999999);
        shard.art = rng.range(100, 9999);
        shard.name = fmt::format("{} Refit Shard {}", s.name, k + 1);
        shard.code = fmt::format("Resource_Refit_{}_{}", s.id, k + 1);
        shard.kind = "shard";
        // Later refits have rarer shards, up to 4: a ship of rarity 3 gets 3, 4 and 4.
        shard.rarity = std::min(4, s.rarity + k);
        r.shard = shard.id;
        w.resources.push_back(std::move(shard));
        r.about = k % 2 ? "Increases <b>mining</b> speed by {0}." : "Increases hull health by  {0:0%} against hostiles.";
        s.refits.push_back(std::move(r));
      }
    }
    s.ability = make_ability(w, rng, kShipAbilities, static_cast<size_t>(i));
    s.noise = i == 5 ? 1 : 0;
    w.ships.push_back(std::move(s));
  }
  // Has to wait until the ships are complete, since it works from their grade, hull type and tier
  // count. write_crew then needs the parts and engines of every tier.
  fit_ships(w);
}

// Writes officers first and ships second, each with summary entries, text tables and one detail
// file per item. The world is only read, so build_crew must have finished.
void write_crew(const World& w, Sink& out) {
  Json summary = Json::array(), names = Json::array(), officer_texts = Json::array(), buffs = Json::array(),
       flavor = Json::array(), traits = Json::array();
  names.push_back(tr_null("officer_name", "Crewman"));
  int64_t trait_id = 1;
  for (const auto& o : w.officers) {
    // Each officer has a stream keyed by id, so adding or dropping one officer leaves the drawn
    // values of the others alone.
    auto rng = stream(w.options.seed, "officer", o.id);
    const int ranks = 5;
    // A missing ability is written as an empty value, so the key is still there. The same three
    // results go into the summary and the detail file, which keeps their numbers equal.
    Json captain = o.has_captain ? ability_json(o.captain, ranks, rng) : Json();
    Json ability = ability_json(o.ability, ranks, rng);
    Json below = o.has_below ? ability_json(o.below, ranks, rng) : Json();
    Json e = Json::object();
    e["id"] = o.id;
    e["loca_id"] = o.loca;
    e["art_id"] = o.art;
    e["rarity"] = o.rarity;
    e["class"] = o.klass;
    e["faction"] = o.faction;
    e["synergy_id"] = o.synergy;
    e["max_rank"] = o.max_rank;
    e["captain_ability"] = captain;
    e["ability"] = ability;
    e["below_decks_ability"] = below;
    summary.push_back(e);
    name_entry(names, o.loca, "officer_name", o.name, o.noise, rng.chance(0.03));
    officer_texts.push_back(tr(o.loca, "officer_short_name", o.short_name));
    flavor.push_back(tr(o.loca, "officer_flavor_text", fmt::format("{} never leaves a crewmate behind.", o.short_name)));
    if (o.has_captain) ability_texts(buffs, o.captain, true);
    ability_texts(buffs, o.ability, o.id % 11 != 0);
    if (o.has_below) ability_texts(buffs, o.below, true);

    Json rank_list = Json::array();
    for (int r = 1; r <= ranks; ++r) {
      Json rank = Json::object();
      rank["rank"] = r;
      rank["max_level"] = r * 10;
      // The first rank is cheaper than the formula for the rest: at rarity 3 it costs 30 shards,
      // then 120 for rank 2 and 300 for rank 5.
      rank["shards_required"] = r == 1 ? 10 * o.rarity : 20 * r * o.rarity;
      // Parsteel grows with the square of the rank, 90,000 for rank 3 at rarity 2. The officer's
      // own credits join from rank 2, and Terran Credits from rank 4 for rarity 3 and above.
      std::vector<std::pair<int64_t, int64_t>> costs = {{w.resource_id("Parsteel"), 5000LL * r * r * o.rarity}};
      if (r >= 2) costs.push_back({o.credit, 50LL * r * o.rarity});
      if (r >= 4 && o.rarity >= 3) costs.push_back({w.resource_id("Terran Credits"), 25LL * r});
      rank["costs"] = amounts(costs);
      rank_list.push_back(std::move(rank));
    }
    Json levels = Json::array();
    for (int l = 1; l <= ranks * 10; ++l) levels.push_back(Json{{"level", l}, {"xp", static_cast<int64_t>(l) * l * 25}});
    Json detail = Json::object();
    detail["id"] = o.id;
    detail["ranks"] = std::move(rank_list);
    detail["levels"] = std::move(levels);
    detail["captain_ability"] = captain;
    detail["ability"] = ability;
    detail["below_decks_ability"] = below;
    Json trait_list = Json::array(), progression = Json::array();
    // Officers of other rarities still get a trait_config, with both lists empty.
    if (o.rarity == 4) {
      for (int k = 0; k < 3; ++k) {
        // trait_id keeps counting across officers, so each trait has its own id and text id.
        const int64_t loca = 600000 + trait_id;
        Json cost = Json::array();
        for (int l = 1; l <= 3; ++l)
          cost.push_back(Json{{"costs", amounts({{o.credit, 100LL * l}, {w.resource_id("Latinum"), 20LL * l}})}});
        trait_list.push_back(Json{{"trait_id", trait_id}, {"loca_id", loca}, {"cost", cost}});
        // The three traits open at ranks 2, 3 and 4. The third gets no name row in the table
        // below, and no word is drawn for it.
        progression.push_back(Json{{"trait_id", trait_id}, {"required_rank", 2 + k}});
        if (k != 2) traits.push_back(tr(loca, "trait_name", rng.pick(std::vector<std::string>{"Veteran", "Tactician", "Scholar", "Diplomat"})));
        ++trait_id;
      }
    }
    detail["trait_config"] = Json{{"traits", trait_list}, {"progression", progression}};
    // The full-scale catalog on disk lacks a few officer files, as downloads sometimes do (the site keeps
    // them all, so a download from it is complete).
    if (!(w.full && !out.site_layout() && (&o - w.officers.data()) % 47 == 16)) out.detail("officer", o.id, detail);
  }
  // An officer whose detail file was held back still stands in this summary, because the entry was
  // added before that check.
  out.summary("officer", summary);
  out.translation("officer_names", names);
  out.translation("officers", officer_texts);
  out.translation("officer_buffs", buffs);
  out.translation("officer_flavor_text", flavor);
  out.translation("traits", traits);

  // Ships.
  Json ships = Json::array(), ship_names = Json::array(), ship_buffs = Json::array(), components = Json::array();
  int64_t research_for_ships = 0;
  // Takes the first research in row 1. If there is none the id stays 0, and the ships do without a
  // research requirement.
  for (const auto& r : w.research)
    if (r.row == 1 && !research_for_ships) research_for_ships = r.id;
  for (const auto& s : w.ships) {
    auto rng = stream(w.options.seed, "ship", s.id);
    Json e = Json::object();
    e["id"] = s.id;
    e["loca_id"] = s.loca;
    e["art_id"] = s.art;
    e["grade"] = s.grade;
    e["rarity"] = s.rarity;
    e["hull_type"] = s.hull_type;
    // The faction appears in two shapes, an object with an id or a bare number, so a reader of the
    // summary has to accept both.
    if (s.faction_object) e["faction"] = Json{{"id", s.faction}};
    else e["faction"] = s.faction;
    e["max_tier"] = s.max_tier;
    e["max_level"] = s.max_level;
    Json reqs = Json::array();
    reqs.push_back(Json{{"requirement_type", "BuildingLevel"}, {"requirement_id", 8}, {"requirement_level", s.grade * 6}});
    if (s.grade >= 3 && research_for_ships)
      reqs.push_back(Json{{"requirement_type", "ResearchLevel"}, {"requirement_id", research_for_ships}, {"requirement_level", 1}});
    if (s.grade >= 4) reqs.push_back(Json{{"requirement_type", "TotalOfficerLevel"}, {"requirement_id", 0}, {"requirement_level", s.grade * 100}});
    if (s.id % 23 == 0) reqs.push_back(Json{{"requirement_type", "AllianceLevel"}, {"requirement_id", 0}, {"requirement_level", 3}});
    e["build_requirements"] = std::move(reqs);
    e["blueprints_required"] = s.blueprints_required;
    e["build_cost"] = amounts({{w.resource_id("Parsteel"), 20000LL * s.grade * s.grade}, {w.resource_id("Tritanium"), 4000LL * s.grade}});
    ships.push_back(std::move(e));
    name_entry(ship_names, s.loca, "ship_name", s.name, s.noise);
    ship_buffs.push_back(tr(s.ability.loca, "ship_ability_name", s.ability.name));
    ship_buffs.push_back(tr(s.ability.loca, "ship_ability_desc", s.ability.desc));
    ship_buffs.push_back(tr(s.ability.loca, "ship_ability_shortdesc", s.ability.short_desc));
    for (const auto& r : s.refits)
      if (r.id % 9 != 0) ship_buffs.push_back(tr(r.loca, "ship_ability_desc", r.about));

    Json tiers = Json::array();
    for (int t = 1; t <= s.max_tier; ++t) {
      Json comps = Json::array();
      for (size_t c = 0; c < kShipSlots.size(); ++c) {
        const int64_t component_id = s.parts[static_cast<size_t>(t - 1)][c];
        // Drops the engine from the first tier of the ships that fit_ships left without one; the
        // other parts of the tier are still written.
        if (!component_id) continue;
        const std::string& tag = kShipSlots[c];
        Json data = Json::object();
        // One strength figure drives nearly all the part values. Grade 2 at tier 4 gives 20 + 12 =
        // 32, hence 28,800 armor hp and 22,400 shield hp.
        const int64_t p = static_cast<int64_t>(s.grade) * 10 + t * 3;
        data["tag"] = tag;
        if (tag == "Warp") {
          // Taken from fit_ships and not from p, so that repeated engines show the same distance
          // as the tier below.
          data["distance"] = s.engine[static_cast<size_t>(t - 1)];
          data["speed"] = p * 2;
        } else if (tag == "Armor") {
          data["hp"] = p * 900;
          data["plating"] = p * 40;
        } else if (tag == "Shield") {
          data["hp"] = p * 700;
          data["absorption"] = static_cast<double>(p) / 200.0;
        } else if (tag == "Weapon") {
          // Adding the slot number keeps several weapons of one tier from having identical maximum
          // damage.
          data["maximum_damage"] = p * 55 + static_cast<int64_t>(c);
          data["minimum_damage"] = p * 30;
          data["shots"] = 1 + static_cast<int64_t>(c) % 3;
        } else if (tag == "Impulse") {
          data["impulse"] = p * 4;
          data["dodge"] = p * 7;
        } else {
          // Whatever tag is left ends here. Hull type 1 holds three times as much: 144,000 against
          // 48,000 when p is 32.
          data["max_resources"] = p * 1500 * (s.hull_type == 1 ? 3 : 1);
          data["protected"] = p * 200;
        }
        // The text id follows from the part id, so the first part of all, 70000000, gets
        // 470000000.
        const int64_t loca = 400000000 + component_id;
        Json comp = Json::object();
        comp["id"] = component_id;
        comp["loca_id"] = loca;
        // Parts of tier 1 cost nothing and take no time. From tier 2 on they need Parsteel and the
        // ship's own blueprints, for example 12 blueprints at tier 4.
        comp["build_cost"] = t == 1 ? Json::array()
                                    : amounts({{w.resource_id("Parsteel"), 1500LL * t * s.grade},
                                               {s.blueprint, static_cast<int64_t>(t) * 3}});
        comp["build_time_in_seconds"] = t == 1 ? 0 : 600LL * t * s.grade;
        comp["data"] = std::move(data);
        comps.push_back(std::move(comp));
        // Only the first tier's parts get a name row; the text ids of later tiers have none in
        // this table.
        if (t == 1) components.push_back(tr(loca, "component_name", fmt::format("{} Mk {}", tag, s.grade)));
      }
      Json tier = Json::object();
      tier["tier"] = t;
      tier["components"] = std::move(comps);
      tier["buffs"] = Json{{"cargo", s.hull_type == 1 ? static_cast<double>(t) / 20.0 : 0.0},
                           {"protected", s.hull_type == 1 ? static_cast<double>(t) / 40.0 : 0.0}};
      tier["duration"] = 3600LL * t * s.grade;
      tiers.push_back(std::move(tier));
    }
    Json detail = Json::object();
    detail["id"] = s.id;
    detail["hull_type"] = s.hull_type;
    detail["grade"] = s.grade;
    detail["tiers"] = std::move(tiers);
    Json blueprint_costs = Json::array();
    // Ships whose id leaves 1 when divided by 4 have an empty cost list, so readers must cope with
    // that.
    if (s.id % 4 != 1)
      blueprint_costs.push_back(Json{{"cost", Json{{"resource_id", w.resource_id(s.grade >= 4 ? "Terran Credits" : "Latinum")},
                                                   {"amount", 10 * s.grade}}}});
    detail["blueprint_costs"] = std::move(blueprint_costs);
    Json levels = Json::array();
    for (int l = 1; l <= s.max_level; ++l)
      levels.push_back(Json{{"level", l},
                            {"xp", static_cast<int64_t>(l) * l * 40 * s.grade},
                            {"hull_health", static_cast<int64_t>(l) * 1200 * s.grade},
                            {"shield_health", static_cast<int64_t>(l) * 900 * s.grade},
                            {"damage", static_cast<int64_t>(l) * 150 * s.grade}});
    detail["levels"] = std::move(levels);
    detail["crew_slots"] = Json::array({Json{{"unlock_level", 1}, {"slots", 3}}, Json{{"unlock_level", 10}, {"slots", 1}},
                                        Json{{"unlock_level", 25}, {"slots", 2}}});
    Json refits = Json::array();
    for (const auto& r : s.refits)
      refits.push_back(Json{{"id", r.id}, {"loca_id", r.loca}, {"cost", amounts({{r.shard, 50LL * s.grade}})}});
    detail["refits"] = std::move(refits);
    // Passing the tier count as the number of ranks gives the ship ability one value per tier.
    Json ability = ability_json(s.ability, s.max_tier, rng);
    detail["ability"] = Json::array({ability});
    out.detail("ship", s.id, detail);
  }
  out.summary("ship", ships);
  out.translation("ships", ship_names);
  out.translation("ship_buffs", ship_buffs);
  out.translation("ship_components", components);
}

}  // namespace quenlow::tools::catgen
