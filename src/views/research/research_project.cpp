// One research project in full: every level of its detail file with what it needs now, and the
// projects it opens.
#include <algorithm>
#include <map>

#include "model/catalog_memo.h"
#include "model/names.h"
#include "views/research/research.h"

namespace quenlow::data {

using json::field;

namespace {

// One entry of the reverse index: `project` needs the indexed project at level `needs` before its
// own level `at`. Both levels count from 1, though `needs` is 0 when the file gives no whole
// number.
struct Opens {
  int64_t project = 0, at = 0, needs = 0;
};
// Project id -> the projects whose levels require it, each at its first level that does.
using Unlocks = std::unordered_map<int64_t, std::vector<Opens>>;

// Turns the requirements around: the detail files say what a project needs, and this index says
// what needs a project. The outer loop follows cat.research, so the entries under one project are
// in catalog order. Projects without a detail file add nothing.
Unlocks index_unlocks(const Catalog& cat) {
  Unlocks out;
  const auto details = _research_details(cat);
  for (const Json& item : cat.research) {
    const int64_t id = *as_int(item["id"]);
    auto found = details->find(id);
    if (found == details->end()) continue;
    const Json& levels = field(found->second, "levels");
    if (!levels.is_array()) continue;
    std::map<int64_t, Opens> first;  // required project -> first level of `id` needing it
    for (size_t i = 0; i < levels.size(); ++i) {
      const Json& reqs = field(levels[i], "requirements");
      if (!reqs.is_array()) continue;
      for (const Json& r : reqs) {
        const auto rid = as_int(field(r, "requirement_id"));
        if (!rid || *rid == id || field(r, "requirement_type") != "ResearchLevel") continue;
        // try_emplace keeps the entry already there, so the lowest level wins. If project 20 needs
        // project 10 at level 3 for its level 2, and at level 5 for its level 4, out[10] gets the
        // single entry {20, 2, 3}.
        first.try_emplace(*rid, Opens{id, static_cast<int64_t>(i) + 1, as_int(field(r, "requirement_level")).value_or(0)});
      }
    }
    for (const auto& [rid, opens] : first) out[rid].push_back(opens);
  }
  return out;
}

std::shared_ptr<const Unlocks> unlocks(const Catalog& cat) {
  static CatalogMemo<Unlocks> memo(index_unlocks);
  return memo.get(cat);
}

}  // namespace

// Joins three sources: the cached view for the project's standing, the detail file for its levels,
// and the reverse index for what it opens. Requirements and costs are worked out afresh against
// the account, for finished levels too.
Json research_project(const Snapshot& snap, int64_t id, double now) {
  const Catalog& cat = snap.cat();
  const Json* item = cat.research.find(id);
  if (!item) return nullptr;
  // The node of the cached view has the project's standing; the detail adds every level.
  const auto view = research(snap, now);
  // Points into the cached view, so `view` must stay in scope until the last read of `node`, which
  // is the key copy at the end.
  const Json* node = nullptr;
  for (const Json& n : (*view)["nodes"])
    if (n["id"] == id) {
      node = &n;
      break;
    }
  const ResearchAccount account = research_account(snap);
  const auto details = _research_details(cat);
  auto found = details->find(id);
  // Stands in for a missing detail file. It is static because `detail` is a reference that has to
  // outlive this statement; with it, `levels` comes out as an empty array.
  static const Json none = Json::object();
  const Json& detail = found == details->end() ? none : found->second;
  const int64_t level = (*node)["level"].get<int64_t>();

  Json levels = Json::array();
  if (const Json& list = field(detail, "levels"); list.is_array())
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& entry = list[i];
      Json reqs = Json::array();
      if (const Json& rs = field(entry, "requirements"); rs.is_array())
        for (const Json& r : rs) reqs.push_back(research_requirement(cat, account, r));
      const int64_t at = static_cast<int64_t>(i) + 1;
      Json row = Json::object();
      row["level"] = at;
      row["requirements"] = std::move(reqs);
      row["costs"] = research_costs(cat, account, entry);
      const Json& seconds = field(entry, "research_time_in_seconds");
      const Json& power = field(entry, "strength_increase");
      row["seconds"] = seconds.is_number() ? seconds : Json(0);
      row["power"] = power.is_number() ? power : Json(0);
      // Takes the level counted from 1, as _buff_value expects, not the loop index.
      row["value"] = _buff_value(detail, at);
      // The account's level counts as finished: at level 3, rows 1 to 3 are done and row 4 is the
      // next one.
      row["done"] = at <= level;
      levels.push_back(std::move(row));
    }

  Json opens = Json::array();
  const auto index = unlocks(cat);
  if (auto it = index->find(id); it != index->end())
    for (const Opens& o : it->second) {
      Json e = Json::object();
      e["id"] = o.project;
      e["name"] = research_name(cat, o.project);
      // The tree is taken from the view's node so that it matches what the research view shows. If
      // no node has that id, the entry simply has no `tree` key.
      for (const Json& n : (*view)["nodes"])
        if (n["id"] == o.project) {
          e["tree"] = n["tree"];
          break;
        }
      e["at"] = o.at;
      e["needs"] = o.needs;
      opens.push_back(std::move(e));
    }

  Json out = Json::object();
  // Copied unchanged from the node, so the detail page and the research view agree on these values
  // for the same snapshot.
  for (const char* key : {"id", "name", "tree", "tree_type", "level", "max", "desc", "state", "value_now", "value_next"})
    out[key] = (*node)[key];
  out["levels"] = std::move(levels);
  out["unlocks"] = std::move(opens);
  return out;
}

}  // namespace quenlow::data
