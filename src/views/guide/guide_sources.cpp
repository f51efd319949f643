// Resource sources: what the account holds, conversions, mining, hostile drops, missions.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "model/mission_graph.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/numbers.h"
#include "views/guide/guide_internal.h"

namespace quenlow::guide {

using data::as_int;
using json::field;

namespace {

// Turns a resource into lines of advice on how to get it. resource_sources gathers them in a fixed
// order: the amount held, then either a conversion recipe or mining, hostile drops and open
// missions, with a fallback when nothing else fits. The helpers append to the caller's vector, so
// the order of calls is the order of the text. Conversion inputs go through resource_sources again
// at depth 1, which never expands a conversion, so the recursion ends there. resource_help wraps
// the lines as JSON tips. Some lines are filtered by their opening words, so their wording and
// those checks must change together.
constexpr std::string_view kBest = "Best things you own for this: ";

// 0 stands for both an unknown system and a missing estimate, so mining_lines checks for a value
// above 0 before it compares with a range or looks for the closest system.
double est_warp(const data::Catalog& cat, int64_t sid) {
  const Json* sys = cat.systems.find(sid);
  return sys ? number(*sys, "est_warp").value_or(0) : 0;
}

int64_t system_level(const data::Catalog& cat, int64_t sid) {
  const Json* sys = cat.systems.find(sid);
  return sys ? as_int(field(*sys, "level")).value_or(0) : 0;
}

// Adds nothing when no owned booster matches, so the heading never stands alone.
void add_boosters(const GuideContext& ctx, std::vector<std::string>& lines, std::string_view keyword) {
  const std::vector<std::string> owned = ctx.owned_boosters(keyword);
  if (!owned.empty()) lines.push_back(std::string(kBest) + join(owned, " \u00b7 "));
}

// The keyword for boosters: the first word, or the whole name for "Raw ..." and "Refined ...".
std::string booster_keyword(const std::string& name) {
  // A name without a space stays whole, since find gives npos. "Blue Ore" becomes "Blue", while
  // "Raw Ore" yields "Raw" and so keeps its full name.
  const std::string first = name.substr(0, name.find(' '));
  return first == "Raw" || first == "Refined" ? name : first;
}

// Expects a non-empty list of systems, which the caller checks. Appends a shortfall line when the
// gap calls for one, then either the best spots or why there are none in range, then boosters at
// depth 0.
void mining_lines(const GuideContext& ctx, int64_t rid, const std::string& name, std::optional<double> need,
                  const std::vector<int64_t>& mined, int depth, std::vector<std::string>& lines) {
  const data::Catalog& cat = *ctx.cat;
  const Json& miner = ctx.miner;
  const bool has_miner = miner.is_object();
  const double range = has_miner ? number(miner, "warp").value_or(0) : 0;
  const Json& ship_v = field(miner, "ship");
  const std::string ship = ship_v.is_string() ? ship_v.get<std::string>() : data::value_text(ship_v);
  const auto sizes = ctx.tables->node_sizes(cat, rid);
  // Keeps "no node size known" apart from a size, so that a spot without one is listed without a
  // node figure.
  auto size_of = [&](int64_t sid) -> std::optional<double> {
    auto it = sizes->find(sid);
    return it == sizes->end() ? std::nullopt : std::optional<double>(it->second);
  };

  std::vector<int64_t> kept;
  for (int64_t sid : mined) {
    if (system_level(cat, sid) > ctx.ops) continue;
    const double w = est_warp(cat, sid);
    // With a survey ship the system needs a known warp within range: for range 30, a warp of 30
    // stays while 31 and 0 go. Without a ship, warp is not tested and only the Operations level
    // limits the list.
    if (has_miner && !(w > 0 && w <= range)) continue;
    kept.push_back(sid);
  }
  // Biggest node first, then the lowest warp; an unknown size counts as 0. This must come before
  // the cut to four, which keeps the front of the list. It also means the largest node found below
  // is the largest among all the systems that passed.
  std::stable_sort(kept.begin(), kept.end(), [&](int64_t a, int64_t b) {
    const double sa = size_of(a).value_or(0), sb = size_of(b).value_or(0);
    if (sa != sb) return sa > sb;
    return est_warp(cat, a) < est_warp(cat, b);
  });
  if (kept.size() > 4) kept.resize(4);

  // The gap stays 0 when no need is given, when the account has no record of the resource, or when
  // enough is held, and then neither shortfall line appears. Need 500 with 120 held gives 380.
  double gap = 0, tokens = 0;
  if (need)
    if (auto held = ctx.res.find(rid); held != ctx.res.end() && held->second < *need) gap = *need - held->second;
  if (gap > 0) tokens = token_value(ctx, rid);

  std::optional<double> largest;
  for (int64_t sid : kept)
    if (auto s = size_of(sid)) largest = std::max(largest.value_or(0), *s);

  // Tokens that cover the whole gap settle the matter, say 400 against 380. Otherwise mining is
  // called hopeless once the gap passes fifty of the biggest nodes: with a node of 1000, a gap of
  // 60000 does and 50000 does not. That test uses the full gap; the tokens only change the
  // wording.
  if (gap > 0 && tokens >= gap) {
    lines.push_back(fmt::format("You hold {} more in unopened {} tokens: enough. Open them from your inventory.",
                                numbers::short_amount(tokens), name));
  } else if (gap > 0 && largest && gap > 50 * *largest) {
    std::string line = "Mining can't realistically cover this: you're " + numbers::short_amount(gap) + " short";
    // The difference is above 0 here, because the branch before took tokens >= gap.
    if (tokens > 0)
      line += fmt::format(" ({} after opening your {} in {} tokens)", numbers::short_amount(gap - tokens),
                          numbers::short_amount(tokens), name);
    line += " and the biggest node your miners reach holds " + numbers::short_amount(*largest) +
            ". Look to event rewards, event and faction stores, and your station's generators.";
    lines.push_back(std::move(line));
  }

  if (!kept.empty()) {
    std::vector<std::string> spots;
    // A set, so a faction shared by several spots is named once.
    std::set<std::string> factions;
    for (int64_t sid : kept) {
      std::string spot = ctx.sysname(sid);
      if (auto s = size_of(sid)) spot += ", " + numbers::short_amount(*s) + " node";
      spots.push_back(std::move(spot));
      if (const Json* sys = cat.systems.find(sid))
        if (const Json& f = field(*sys, "faction"); f.is_array())
          for (const Json& id : f)
            if (auto fid = as_int(id))
              if (const auto* fname = data::FACTIONS.find(*fid)) factions.insert(std::string(*fname));
    }
    std::string line = "Mine it at " + join(spots, ", ");
    if (!factions.empty()) line += " (" + join({factions.begin(), factions.end()}, "/") + " space)";
    if (has_miner) line += fmt::format("; within your miners' warp {} ({})", numbers::display(range), ship);
    // The total counts all systems with the resource, including those out of reach, and is given
    // only when some are not listed.
    line += mined.size() > kept.size() ? fmt::format(" \u2014 {} systems have it in total.", mined.size()) : ".";
    lines.push_back(std::move(line));
  } else {
    std::string line = fmt::format("None of the {} systems with it are within your miners' range", mined.size());
    line += has_miner ? fmt::format(" (warp {}, {})", numbers::display(range), ship) : " (you have no survey ship)";
    // The lowest known warp over all the systems, with unknown ones ignored: 0, 45 and 30 give 30.
    // It stays empty if none is known, and the line then ends without a figure.
    std::optional<double> closest;
    for (int64_t sid : mined)
      if (const double w = est_warp(cat, sid); w > 0) closest = std::min(closest.value_or(w), w);
    line += closest ? fmt::format("; the closest needs warp {}.", numbers::display(*closest)) : ".";
    lines.push_back(std::move(line));
  }
  // For a conversion input the booster line is left to the caller, which adds a single one for the
  // whole recipe.
  if (depth == 0) add_boosters(ctx, lines, booster_keyword(name));
}

// Names one hostile group, the highest in level, with its faction if known and up to three of its
// systems.
void drop_lines(const GuideContext& ctx, const std::vector<size_t>& droppers, std::vector<std::string>& lines) {
  const auto& hostiles = ctx.tables->hostiles;
  const Hostile* best = nullptr;
  // The first pass accepts levels up to two above Operations; the second drops that cap and runs
  // only if the first found nothing. At Operations 20, levels 18, 22 and 25 give 22. On equal
  // levels the first one met stays.
  for (bool capped : {true, false}) {
    for (size_t i : droppers) {
      const Hostile& h = hostiles[i];
      if (capped && h.level > ctx.ops + 2) continue;
      if (!best || h.level > best->level) best = &h;
    }
    if (best) break;
  }
  if (!best) return;
  std::string line = fmt::format("Hostiles drop it: level {} ", best->level);
  if (best->faction)
    if (const auto* fname = data::FACTIONS.find(*best->faction)) line += std::string(*fname) + " ";
  line += "hostiles";
  if (!best->systems.empty()) {
    std::vector<std::string> names;
    for (size_t i = 0; i < best->systems.size() && i < 3; ++i) names.push_back(ctx.sysname(best->systems[i]));
    line += " in " + join(names, ", ");
  }
  lines.push_back(line + ".");
}

}  // namespace

// What the held tokens would yield if opened: 3 tokens worth 100 and 2 worth 50 give 400. The
// token table is keyed by resource name, not id.
double token_value(const GuideContext& ctx, int64_t rid) {
  auto tokens = ctx.tables->tokens.find(data::resource_name(*ctx.cat, rid));
  if (tokens == ctx.tables->tokens.end()) return 0;
  double total = 0;
  for (const auto& [token, per_piece] : tokens->second)
    if (auto held = ctx.res.find(token); held != ctx.res.end() && held->second != 0) total += per_piece * held->second;
  return total;
}

// Depth 0 gives the full advice. Depth 1 serves conversion inputs and stops after mining and
// drops, without conversions, boosters, missions or the fallback texts.
std::vector<std::string> resource_sources(const GuideContext& ctx, int64_t rid, std::optional<double> need, int depth) {
  const data::Catalog& cat = *ctx.cat;
  const GuideTables& t = *ctx.tables;
  const std::string name = data::resource_name(cat, rid);
  std::vector<std::string> lines;
  const auto held = ctx.res.find(rid);
  const bool has_record = held != ctx.res.end();

  // Needs both a wanted amount and a record in the holdings. A resource with no record is not
  // reported as 0 held; the fallback at the end treats it differently too.
  if (need && has_record) {
    const double have = held->second;
    if (have >= *need)
      lines.push_back(fmt::format("You already have {} {} \u2014 enough for this step.", numbers::display(have), name));
    else
      lines.push_back(fmt::format("You have {} of {} {}; you need {} more.", numbers::display(have),
                                  numbers::display(*need), name, numbers::display(*need - have)));
  }

  // A recipe replaces the rest: after the inputs the function returns, so mines, drops and
  // missions of the converted resource itself are not listed.
  if (depth == 0)
    if (const Conversion* conv = CONVERSIONS.find(name)) {
      lines.emplace_back(conv->how);
      for (std::string_view input : conv->inputs) {
        auto irid = t.resource_ids.find(std::string(input));
        if (irid == t.resource_ids.end()) continue;
        if (auto h = ctx.res.find(irid->second); h != ctx.res.end())
          lines.push_back(fmt::format("You have {} {}.", numbers::display(h->second), input));
        // Without a need the call writes no held or shortfall line for the input. Each line gets
        // the input's name in front, since several inputs share one list.
        for (const std::string& line : resource_sources(ctx, irid->second, std::nullopt, 1))
          if (!starts_with(line, "You ")) lines.push_back(fmt::format("{}: {}", input, line));
      }
      if (!conv->inputs.empty()) {
        // Searches by the first word of the first input. For a "Raw ..." name this is just "Raw",
        // where booster_keyword would keep the full name.
        const std::string_view first = conv->inputs.front();
        add_boosters(ctx, lines, first.substr(0, first.find(' ')));
      }
      return lines;
    }

  const auto mined = t.mines.find(rid);
  const bool is_mined = mined != t.mines.end() && !mined->second.empty();
  if (is_mined) mining_lines(ctx, rid, name, need, mined->second, depth, lines);

  const auto dropped = t.drops.find(rid);
  const bool is_dropped = dropped != t.drops.end() && !dropped->second.empty();
  if (is_dropped) drop_lines(ctx, dropped->second, lines);

  if (depth != 0) return lines;

  // Missions not yet completed that reward it, by level (those without one last). A parallel copy
  // of a storyline reads exactly like the mission it copies, so each name and level is listed once.
  std::vector<std::pair<int64_t, int64_t>> open;  // (level, mission); level 0: none known
  if (auto r = t.rewards.find(rid); r != t.rewards.end())
    for (const RewardingMission& m : r->second) {
      // Skips missions already completed and ids that the catalog does not have.
      if (ctx.completed.count(m.mission) || !cat.missions.contains(m.mission)) continue;
      // A mission may come up more than once among the rewards and must take only one entry.
      if (std::any_of(open.begin(), open.end(), [&](const auto& o) { return o.second == m.mission; })) continue;
      open.emplace_back(std::max<int64_t>(0, data::mission_level(cat, m.mission)), m.mission);
    }
  if (!open.empty()) {
    // Known levels rise and unknown ones go last: 0, 12, 5 becomes 5, 12, 0. Equal levels keep the
    // order of the reward table.
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) {
      if ((a.first == 0) != (b.first == 0)) return b.first == 0;
      return a.first < b.first;
    });
    std::vector<std::string> names;
    // The limit counts the names kept, not the entries looked at, so a copy does not use up one of
    // the four places.
    for (size_t i = 0; i < open.size() && names.size() < 4; ++i) {
      std::string name = data::mission_name(cat, open[i].second);
      if (open[i].first > 0) name += fmt::format(" (lvl {})", open[i].first);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    lines.push_back("Missions that reward it (not done yet): " + join(names, ", ") + ".");
  }

  if (!is_mined && !is_dropped) {
    const std::string* description = nullptr;
    if (const Json* item = cat.resources.find(rid)) {
      const std::string loca = data::id_text(field(*item, "loca_id"));
      if (auto d = t.descriptions.find(loca); !loca.empty() && d != t.descriptions.end() && !d->second.empty())
        description = &d->second;
    }
    if (description && open.empty()) lines.push_back("The game says: " + *description);
    // Reached with no mine, drop, open mission or description. Without a need or a record the
    // resource is taken for a counter. The other text is removed again by resource_help, which
    // knows it by its first words.
    if (open.empty() && !description) {
      if (!has_record || !need)
        lines.push_back("This is a progress counter: it goes up as you do what the step describes.");
      else
        lines.push_back(
            "Not mined or dropped by hostiles; it usually comes from events, the store, or earlier missions in this "
            "chain.");
    }
  }
  return lines;
}

// The tips array is always there, though it may be empty. The note, source and path appear only
// for a resource with a research entry, and ops_goal reads the note and path to extend its short
// list.
Json resource_help(const GuideContext& ctx, int64_t rid, std::optional<double> need) {
  Json tips = Json::array();
  for (std::string& line : resource_sources(ctx, rid, need, 0))
    if (!starts_with(line, "Not mined or dropped")) tips.push_back(std::move(line));
  Json out = Json::object();
  out["tips"] = std::move(tips);
  if (const ResearchSource* rs = RESOURCE_RESEARCH.find(data::resource_name(*ctx.cat, rid))) {
    out["note"] = std::string(rs->note);
    out["source"] = ctx.prefs->patch_notes_url;
    out["path"] = research_path(ctx, Json(std::string(rs->research)), false);
  }
  return out;
}

Json resource_help(const data::Snapshot& snap, int64_t rid, std::optional<double> need) {
  return resource_help(GuideContext(snap), rid, need);
}

}  // namespace quenlow::guide
