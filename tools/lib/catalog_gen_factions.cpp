// Faction standing in the sample catalog: each main faction's reputation resource (named "<faction> Points"
// or "<faction> Reputation", as the game names them unevenly), recruit tokens and elite recruit tokens for a
// few, the game's hints on earning points, and reputation among the rewards of the factions' missions.
// Every draw comes from streams of its own, so the rest of the catalog stays as it was.
#include <algorithm>

#include <fmt/format.h>

#include "lib/catalog_gen_world.h"

namespace quenlow::tools::catgen {

namespace {

struct Standing {
  int64_t faction;     // the missions' faction id
  const char* name;    // as the resource names write it
  const char* points;  // the reputation resource's name
  bool tokens, elite;  // has recruit tokens, elite recruit tokens
};

const std::vector<Standing>& standings() {
  static const std::vector<Standing> list = {
      {kFederation, "Federation", "Federation Reputation", true, true},
      {kKarvan, "Karvan", "Karvan Points", true, true},
      {kSelvan, "Selvan", "Selvan Points", true, false},
      {kAugmented, "Augment", "Augment Points", false, false},
  };
  return list;
}

void add(World& w, SeededRandom& rng, const std::string& name, const char* kind, int rarity, const char* about) {
  Resource r;
  r.id = w.fresh_id(rng);
  r.loca = w.fresh_id(rng, 10000, 9999999);
  r.art = rng.range(100, 9999);
  std::string code;
  for (char c : name) code += c == ' ' ? '_' : c;
  r.code = "Resource_" + code;
  r.name = name;
  r.kind = kind;
  r.rarity = rarity;
  r.description = about;
  w.resources.push_back(std::move(r));
}

}  // namespace

void build_factions(World& w) {
  auto rng = stream(w.options.seed, "faction-standing");
  for (const Standing& s : standings()) {
    add(w, rng, s.points, "reputation", 1, "Your standing with the faction. Below zero, its ships attack you.");
    if (s.tokens) add(w, rng, fmt::format("{} Recruit Token", s.name), "token", 3, "Recruits an officer of the faction.");
    if (s.elite)
      add(w, rng, fmt::format("Elite {} Recruit Token", s.name), "token", 4, "Recruits a rare officer of the faction.");
  }
  // Points of the player's alliance look like a faction's, but the alliance is no faction.
  add(w, rng, "Alliance Points", "currency", 2, "Earned by helping alliance members.");
}

void add_faction_rewards(World& w) {
  for (Mission& m : w.missions)
    for (const Standing& s : standings()) {
      if (m.faction != s.faction) continue;
      auto r = stream(w.options.seed, "faction-reward", m.id);
      if (!r.chance(0.7)) break;
      const int level = m.level > 0 ? m.level : 1;
      const Reward rep{kRewardResource, w.resource_id(s.points), (level * r.range(20, 60) + 50) / 10 * 10};
      // Resources come first among the rewards: after the last one.
      auto at = m.rewards.begin();
      for (auto it = m.rewards.begin(); it != m.rewards.end(); ++it)
        if (it->type == kRewardResource) at = it + 1;
      m.rewards.insert(at, rep);
      break;
    }
}

void faction_texts(const World& w, Json& table) {
  int64_t loca = 0;
  for (const auto& f : w.factions) loca = std::max(loca, f.loca);
  table.push_back(tr(++loca, "faction_name", "Alliance"));
  // The game's hints, one per faction. A faction followed by a comma is no mention of it as a whole word,
  // so the first Karvan text is not Karvan's hint.
  for (const char* text : {
           "Help the Federation by finishing its missions and keeping its systems free of raiders.",
           "Every Karvan, whatever the clan, respects a strong fleet.",
           "Earn Karvan Points with missions for the clans and by destroying their enemies in open space.",
           "Selvan Points come from Selvan missions and from trade runs to their outposts.",
           "Augment Points are earned by finishing Augment missions and recovering data from their space.",
       })
    table.push_back(tr(++loca, "faction_info", text));
}

}  // namespace quenlow::tools::catgen
