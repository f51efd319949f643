// Sample game catalog: a fictional but coherent Vorrakine catalog, generated deterministically
// from a seed, in the fan data site's layout or in the local layout the downloader leaves.
//
// Field notes (which file holds which field; names chosen here where the game data leaves them open):
//
//   version.txt                      the version text, no line break.
//   summary: mission                 id, recommeded_level (sic; sometimes 1 as a placeholder, a few null),
//                                    faction (FACTIONS id, -1 neutral, a few unknown ids), pickup_systems,
//                                    warp, warp_for_completion (null or a number; a few above 500), art_id,
//                                    total_rewards [{type, resource_id, amount}]: type 1 resource, 5 unlocks
//                                    the mission resource_id (always a catalog mission), 11 officer shards
//                                    (resource_id = officer id).
//   mission/<id>.json                id, chain (storyline id = id of the chain's first mission; absent on a
//                                    few), first_task_id, warp, warp_for_completion, tasks {"<task id>":
//                                    {id, type, next_steps, attributes, rewards (type 9 tasks of a choice)}}.
//                                    Attributes by type: 2/23 target_system; 3 target_system, target_planet,
//                                    target_x, target_y (x/y sometimes absent); 4/28 building_id or module_id
//                                    (building_id null), level; 5/27 target_system, npc {id, level, stats
//                                    {strength, hull_type}} (stats sometimes empty, level sometimes only in
//                                    stats); 6 level, count, target_system (each sometimes absent);
//                                    8/16/19 resource_id, resource_amount (+ target_system); 10 hull_id;
//                                    17 mission_count, faction_id; 18 hull_id, ship_tier; 20 officer_id,
//                                    officer_level; 22 hull_id; 29 resource_id, resource_amount, building_id;
//                                    9, 12, 14, 26 none. Graphs are chains with branches that merge, a few
//                                    loops (a next step pointing back) and choice missions: a type 12 task
//                                    branching to type 9 tasks whose rewards unlock the options.
//   mission graph                    storylines linked by type 5 rewards; choice points whose options are
//                                    automatic follow-ups (no pickup system, no planet) of distinct names
//                                    and factions; parallel copies (same names and levels, another chain);
//                                    special missions (no pickup, no parent: events, story starts); loops.
//   summary: system                  id, level, coords_x, coords_y, is_deep_space, faction [ids, -1 none],
//                                    est_warp, est_warp_with_superhighways, mine_resources [resource ids],
//                                    node_sizes [largest node per mined resource, same order], hazard_level,
//                                    hazards_enabled, hazards [hazard ids], hostiles [{level, faction {id,
//                                    loca_id}, hull_type}], is_mirror_universe, is_regional_space,
//                                    is_surge_system, is_wave_defense, has_outpost.
//   system/<id>.json                 id, level, mines [{resource, amount, rate}], planets [{id, coords_x,
//                                    coords_y, missions [mission ids offered there]}].
//   summary: hostile                 id, loca_id, level, strength, faction {id, loca_id}, hull_type, is_scout,
//                                    is_outpost, systems [ids], resources [{resource_id, min, max}].
//   summary: resource                id, loca_id, resource_id (the code text, e.g. "Resource_Artifact_Dust"),
//                                    art_id, grade, rarity. Fixed ids: Syndicate XP 3374607211, extra
//                                    currencies 2311131421 and 3534778799.
//   summary: building                id (0 Operations, 73 Artifact Gallery), section (0, 1, 2), max_level,
//                                    unlock_level, art_id.
//   building/<id>.json               id, levels [{level, requirements [{requirement_type "BuildingLevel" |
//                                    "ResearchLevel", requirement_id, requirement_level}], costs [{resource_id,
//                                    amount}], build_time_in_seconds, strength_increase}], buffs [{id,
//                                    loca_id, values [{value}], value_is_percentage}].
//   summary: research                id, loca_id, art_id, max_level, unlock_level, row, column, research_tree
//                                    {id, loca_id, type}, buffs [{values [{value}], value_is_percentage}]
//                                    (values empty on some, so the detail file is the source).
//   warp research                    a few main-tree projects whose description names "warp range": for
//                                    all ships, all Federation (or Karvan) ships, or a ship by name (two
//                                    hulls whose names nest, "X" and "X II"); flat totals per level; one
//                                    consumes a Warp Particle, one keeps its values only in its own file;
//                                    one needs an officer on duty and one is a percentage (not counted).
//   research/<id>.json               id, loca_id, levels [{level, requirements (also "OfficerRank",
//                                    "ShipTier" and an unknown "AllianceLevel"), costs,
//                                    research_time_in_seconds, strength_increase, rewards [{type 12,
//                                    resource_id refit id}]}], buffs (a few without the first level's
//                                    value). Some levels need research 999999937 or building 9999,
//                                    which the catalog doesn't list.
//   artifact tree                    research tree id 2118173562 (type 4), about 120 projects at full
//                                    scale (16 small), unlock_level the Ops level. Each one's own shard
//                                    resource (rarity 1-4, a resource_description saying where shards come
//                                    from, a few without) is the first cost of its level 1. Kinds by their
//                                    levels: 12 levels of shards only; 20 levels whose 16-20 also cost
//                                    "Resource_Artifact_Dust"; temporal, 12 levels whose 9-12 also cost
//                                    "Resource_Temporal_Artifact_Dust"; mastery, 10 levels asking for
//                                    "ArtifactLevel" (requirement_id a level 5/10/15, requirement_level a
//                                    count of artifacts). Levels 5, 10 and 15 need the Artifact Gallery
//                                    (building 73) at a fifth, two fifths and three fifths of its levels.
//                                    A few unreleased: a name starting "#" or no description. Buffs are
//                                    fractions, a few flat amounts. The gallery's levels cost
//                                    "Resource_Artifact_Hall_Upgrade"; its buffs are fractions a level.
//   summary: officer                 id, loca_id, art_id, rarity, class, faction, synergy_id, max_rank,
//                                    captain_ability, ability, below_decks_ability ({id, loca_id,
//                                    value_type, values [{value, chance}]} or null).
//   officer/<id>.json                id, ranks [{rank, max_level, shards_required, costs}], levels [{level,
//                                    xp}], the three abilities, trait_config {traits [{trait_id, loca_id,
//                                    cost [{costs}]}], progression [{trait_id, required_rank}]}.
//   summary: ship                    id (hull id), loca_id, art_id, grade, rarity, hull_type, faction (a
//                                    number, on some an object {id}, -1 neutral), max_tier, max_level,
//                                    build_requirements (also "TotalOfficerLevel"), blueprints_required,
//                                    build_cost.
//   ship/<id>.json                   id, hull_type, grade, tiers [{tier, components [{id, loca_id,
//                                    build_cost, build_time_in_seconds, data {tag "Warp"|"Armor"|"Shield"|
//                                    "Weapon"|"Impulse"|"Cargo", stats; weapons carry shots}}], buffs {cargo,
//                                    protected}, duration}] (one "Warp" engine a tier, none in tier 1 on
//                                    some hulls; its distance grows by tier, but some hulls keep the engine
//                                    of the tier below for one tier), blueprint_costs [{cost {resource_id, amount}}],
//                                    levels [{level, xp}], crew_slots [{unlock_level, slots}], refits [{id,
//                                    loca_id, cost [{resource_id, amount}]}], ability [{id, loca_id, values}].
//   summary: consumable              id, loca_id, rarity, buff {values [{value}], value_is_percentage}.
//   summary: forbidden_tech          id, loca_id, tech_type, rarity (a name), subtype, tier_max.
//   summary: hazards                 id, name ("Hazard_IonStorm"; one blank).
//   summary: planetary_base, pvp_bands, wave_defense   small lists of objects with an id.
//   translations (arrays of {id, key, text}), keys by table:
//     mission_titles      "mission_title" by mission id, "objective_title" by task id
//     systems             "title" by system id and by planet id; "subtitle" by system id (other key)
//     starbase_modules    "starbase_module_name", "starbase_module_description" by building id;
//                         "starbase_module_buff_name", "starbase_module_buff_description" by buff loca_id
//     materials           "resource_name", "resource_description" by resource loca_id
//     officer_names       "officer_name" by officer loca_id
//     officers            "officer_short_name" by officer loca_id
//     officer_buffs       "officer_ability_name", "officer_ability_short_desc", "officer_ability_desc"
//                         by ability loca_id (markup tags and {0} / {0:P0} placeholders)
//     officer_flavor_text "officer_flavor_text" by officer loca_id
//     ships               "ship_name" by ship loca_id
//     ship_buffs          "ship_ability_name", "ship_ability_shortdesc", "ship_ability_desc" by ability
//                         loca_id; "ship_ability_desc" by refit loca_id
//     ship_components     "component_name" by component loca_id
//     research            "research_project_name", "research_project_description" by research loca_id;
//                         "research_tree_name" by tree loca_id (upper case, e.g. "COMBAT")
//     factions            "faction_name" by faction loca_id (also two hostile factions not in FACTIONS)
//     blueprints          "blueprint_name" by blueprint resource loca_id
//     traits              "trait_name" by trait loca_id
//     consumables         "consumable_name", "consumable_name_short", "consumable_description"
//     forbidden_tech      "forbidden_tech_name" (or only "forbidden_tech_desc_name"),
//                         "forbidden_tech_desc", "forbidden_tech_description"; "forbidden_tech_subtype_name"
//                         by subtype
//     loyalty             "tier_{N}_buff_collection_detailed_description",
//                         "tier_{N}_buff_collection_reward_description", "tier_{N}_reward_description"
//   Fallbacks exercised in the name tables: some names missing, some blank or only spaces, entries with
//   a null id, repeated ids (the first non-blank text is the real one), a building name with surrounding
//   spaces and one that is only spaces, a resource whose loca_id has no name.
//
// Sample names the account simulator can rely on: resources "Parsteel", "Tritanium", "Dilithium",
// "Latinum", "Augment Credits", "Corrupted Data", "Decoded Data", "Ascend Key", "1M Dilithium Token";
// the research "Rapid Ascension".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quenlow::tools {

enum class CatalogScale { small, full };

struct CatalogGenOptions {
  CatalogScale scale = CatalogScale::small;
  uint64_t seed = 1;
  std::string version = "1";
};

// What a generation wrote.
struct CatalogGenStats {
  size_t files = 0;
  uint64_t bytes = 0;
};

// The fan site's remote layout: root/version.txt, root/<category>/summary.json,
// root/translations/en/<table>.json, root/<category>/<id>.json
void generate_catalog_site(const std::filesystem::path& root, const CatalogGenOptions& options);
CatalogGenStats generate_catalog_site_stats(const std::filesystem::path& root, const CatalogGenOptions& options);

// The local layout as the downloader leaves it under the data folder's catalog/:
// version.txt, summary/<category>.json, translations/<table>.json, <category>/<id>.json
void generate_catalog_local(const std::filesystem::path& catalog_dir, const CatalogGenOptions& options);
CatalogGenStats generate_catalog_local_stats(const std::filesystem::path& catalog_dir,
                                             const CatalogGenOptions& options);

// What the sample account needs to know of a ship to fit it out as the catalog describes it.
struct ShipShape {
  int grade = 1, hull_type = 0, max_tier = 1, max_level = 1;
  int64_t blueprint = 0;                    // its blueprint resource, which its components cost
  std::vector<std::vector<int64_t>> tiers;  // component ids of each tier, tier 1 first
  std::vector<int64_t> engines;             // the warp engine of each tier (0: the tier has none)
};

// An artifact as the sample account needs to know it. Level i+1 at index i.
struct ArtifactShape {
  int64_t id = 0, shard = 0;
  int unlock_level = 0;  // the Operations level that unlocks it
  bool released = true, mastery = false;
  std::vector<int64_t> shards, dust;  // its own shards and the (regular or temporal) dust each level costs
  int64_t dust_id = 0;                // which dust (0: none)
  std::vector<int> gallery;           // the Artifact Gallery level each level needs (0: none)
};

// The artifact tree, its currencies and the gallery.
struct ArtifactIds {
  std::vector<ArtifactShape> artifacts;
  // Standard, premium and isolytic chests; temporal, uncommon and rare tokens; conversion tokens; artifact
  // dust and temporal dust (0 where the catalog lacks one).
  std::vector<int64_t> currencies;
  int64_t gallery = 0, gallery_parts = 0;  // the gallery building and its upgrade material
  std::vector<int64_t> gallery_part_costs;  // parts each gallery level costs
};

// Ids the sample account (the mod simulator) should use so that it matches the catalog.
struct CatalogIds {
  std::vector<int64_t> missions, systems, resources, officers, ships, research, buildings, hostiles;
  std::vector<int64_t> log_only_missions;  // in the mission log, not in the catalog's mission list
  std::vector<int64_t> research_max_levels, research_rows;  // by the research list's index
  std::vector<ShipShape> ship_shapes;                    // by the ship list's index
  std::vector<int64_t> warp_research;                   // projects that lengthen warp range
  std::vector<int64_t> warp_hulls;                      // hulls a warp research names
  ArtifactIds artifacts;
  // Reputation, recruit token and elite token resources of the factions, and the alliance's points: (id, name).
  std::vector<std::pair<int64_t, std::string>> faction_resources;
  int64_t ops_building_id = 0;
  int64_t research_lab_id = -1;  // the Research Lab building
};
CatalogIds catalog_ids(const CatalogGenOptions& options);

// The categories whose items get a detail file (the downloader's default five plus research).
const std::vector<std::string>& catalog_detail_categories();
// All summary categories and translation tables, in the downloader's order.
const std::vector<std::string>& catalog_categories();
const std::vector<std::string>& catalog_translation_tables();

}  // namespace quenlow::tools
