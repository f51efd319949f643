// The next Operations goal.
#include <fmt/format.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "model/names.h"
#include "util/numbers.h"
#include "views/guide/guide_internal.h"
#include "views/station/station.h"

namespace quenlow::guide {

using data::as_int;
using json::field;

// Describes the step to the next Operations level as JSON: the materials still short, the
// requirements not yet met, and the missions that pay out what is short. The snapshot form only
// builds a context for the other one. The short list has to be finished first, rows from research
// paths included, because the mission lookup then runs over each of its entries.
Json ops_goal(const data::Snapshot& snap) { return ops_goal(GuideContext(snap)); }

Json ops_goal(const GuideContext& ctx) {
  const Json next = data::next_ops(ctx.snap);
  // With no next level to describe the result is JSON null, not an empty object.
  if (!next.is_object()) return nullptr;
  const GuideTables& t = *ctx.tables;

  // A row's own id wins. Otherwise the name is looked up, which gives the first id that carries
  // it, and an unknown name gives nothing.
  auto rid_of = [&](const Json& row) -> std::optional<int64_t> {
    if (auto id = as_int(field(row, "id"))) return id;
    const Json& name = field(row, "name");
    if (!name.is_string()) return std::nullopt;
    auto it = t.resource_ids.find(name.get<std::string>());
    return it == t.resource_ids.end() ? std::nullopt : std::optional<int64_t>(it->second);
  };
  auto listed = [](const Json& list, const Json& name) {
    for (const Json& e : list)
      if (e["name"] == name) return true;
    return false;
  };

  Json short_list = Json::array();
  if (const Json& costs = field(next, "costs"); costs.is_array())
    for (const Json& cost : costs) {
      // Missing amounts count as 0, so a cost with neither number is skipped (0 < 0 is false).
      // With need 500, a have of 499 is listed and 500 is not.
      const double need = number(cost, "need").value_or(0), have = number(cost, "have").value_or(0);
      if (!(have < need)) continue;
      Json help = field(cost, "help");
      if (!help.is_object())
        if (auto rid = rid_of(cost)) {
          // A failure for one resource must not lose the whole goal: its entry stays, with an
          // empty how that is filled in further down.
          try {
            help = resource_help(ctx, *rid, need);
          } catch (const std::exception&) {
            help = nullptr;
          }
        }
      std::string how;
      // The note wins over the tips. Of the tips the last is taken, because resource_help puts the
      // held and needed amounts first and the entry already carries those as have and need.
      if (const Json& note = field(help, "note"); note.is_string()) {
        how = note.get<std::string>();
      } else if (const Json& tips = field(help, "tips"); tips.is_array() && !tips.empty() && tips.back().is_string()) {
        how = tips.back().get<std::string>();
      }
      short_list.push_back(Json{{"name", field(cost, "name")},
                                {"have", field(cost, "have")},
                                {"need", field(cost, "need")},
                                {"why", "Ops cost"},
                                {"how", how}});
      const Json& path = field(help, "path");
      if (const Json& path_short = field(path, "short"); path_short.is_array())
        for (const Json& s : path_short) {
          // A path row is left out when its name is already listed, be it as a cost or from an
          // earlier path.
          if (listed(short_list, field(s, "name"))) continue;
          short_list.push_back(Json{{"name", field(s, "name")},
                                    {"have", field(s, "have")},
                                    {"need", field(s, "need")},
                                    {"why", fmt::format("research path to {}", data::value_text(field(path, "target")))},
                                    {"how", ""}});
        }
    }

  Json buildings = Json::array();
  if (const Json& reqs = field(next, "requirements"); reqs.is_array())
    for (const Json& r : reqs)
      if (field(r, "met") == false) buildings.push_back(r);

  // The lines per rewarding mission, in the order the missions first come up. Kept apart and made
  // an object at the end: finding a key in a JSON object walks its members, and there are thousands.
  std::vector<std::pair<std::string, Json>> rewarding_rows;
  // Mission id to its index in rewarding_rows. An index survives the growth of the vector, which a
  // pointer to a row would not.
  std::unordered_map<int64_t, size_t> row_of;
  for (Json& entry : short_list) {
    const auto rid = rid_of(Json{{"name", entry["name"]}});
    const std::vector<RewardingMission>* missions = nullptr;
    if (rid)
      if (auto it = t.rewards.find(*rid); it != t.rewards.end()) missions = &it->second;
    entry["missions"] = missions ? missions->size() : 0;
    if (entry["how"] == "")
      entry["how"] =
          "No mission, mine or hostile gives this in the game data. In game, tap the item to see where it comes from "
          "(events, the store, refinery or research).";
    if (missions) {
      const std::string name = entry["name"].is_string() ? entry["name"].get<std::string>() : "";
      for (const RewardingMission& m : *missions) {
        // The size is read before the row is added, so a new mission gets the index its row is
        // about to take: the third distinct mission gets 2. A known mission keeps its old index
        // and the size is ignored.
        const auto [at, added] = row_of.try_emplace(m.mission, rewarding_rows.size());
        if (added) rewarding_rows.emplace_back(std::to_string(m.mission), Json::array());
        rewarding_rows[at->second].second.push_back(fmt::format("+{} {}", numbers::thousands(m.amount), name));
      }
    }
  }
  Json rewarding = json::object_with_room(rewarding_rows.size());
  for (auto& [key, lines] : rewarding_rows) json::append_member(rewarding, std::move(key), std::move(lines));

  Json out = Json::object();
  out["level"] = field(next, "level");
  out["short"] = std::move(short_list);
  out["buildings"] = std::move(buildings);
  out["rewarding"] = std::move(rewarding);
  return out;
}

}  // namespace quenlow::guide
