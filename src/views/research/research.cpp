// The research view: one node per catalog project with its next level, state, tree progress and the
// suggested projects.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "model/account.h"
#include "model/names.h"
#include "model/tables.h"
#include "util/text.h"
#include "views/research/research.h"
#include "views/view_cache.h"

namespace quenlow::data {

using json::field;

namespace {

constexpr std::string_view IN_PROGRESS = "in_progress", READY = "ready", NEEDS_RESOURCES = "needs_resources",
                           NEEDS_REQUIREMENTS = "needs_requirements", OPS_LOCKED = "ops_locked", UNKNOWN = "unknown",
                           MAXED = "maxed";
constexpr size_t kMaxSuggestions = 12, kMaxPerTree = 3;

// The position in `order` is the sort rank, so work under way comes first and finished projects
// last; an unlisted state ranks behind them all. The loop bound must match the length of the list.
int state_rank(std::string_view state) {
  static constexpr std::string_view order[] = {IN_PROGRESS, READY, NEEDS_RESOURCES, NEEDS_REQUIREMENTS,
                                               OPS_LOCKED,  UNKNOWN, MAXED};
  for (int i = 0; i < 7; ++i)
    if (order[i] == state) return i;
  return 7;
}

double number_or(const Json& value, double fallback) { return value.is_number() ? value.get<double>() : fallback; }

// The value as the detail file gives it when it is a number, else 0.
Json number_json(const Json& value) { return value.is_number() ? value : Json(0); }

// The fallback takes its type from the map, not from the argument, so a plain 0 works for integer
// and floating-point values alike.
template <typename Map>
auto lookup(const Map& map, int64_t key, typename Map::mapped_type fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

// A node with what the sort and the suggestions read kept beside it.
struct Node {
  Json json;
  std::string tree;
  bool main = false;
  // A view of one of the constants above, which live as long as the program. Pointing it at a
  // temporary string would leave it dangling.
  std::string_view state;
  // Set only for projects that lack resources; it stays 0 for the others, so it doesn't affect
  // their order.
  double closeness = 0;
  int64_t row = 0, col = 0;
  double score = 0;
  int64_t level = 0, max = 0;
  int64_t progress = 0;  // the sum of levels in its tree
};

// Minus the smallest have/need over the costs (a need of 0 counts as covered): nearest to
// affordable sorts first.
double closeness_of(const Json& costs) {
  // Holdings of 50 for a need of 100 and 300 for 400 give ratios 0.5 and 0.75; the scarcest
  // counts, so the result is -0.5. A project at 0.9 gives -0.9 and sorts ahead of it.
  double smallest = 1;
  bool any = false;
  for (const Json& c : costs) {
    const double need = number_or(c["need"], 0), have = number_or(c["have"], 0);
    const double ratio = need == 0 ? 1 : have / need;
    smallest = any ? std::min(smallest, ratio) : ratio;
    any = true;
  }
  return any ? -smallest : 0;
}

}  // namespace

// Reduces the synced records to maps by id, so that requirements and costs can be checked without
// searching the records again. Records without a usable id are skipped, and a missing level, rank
// or amount becomes 0. A later record replaces an earlier one with the same id, except for ships
// and jobs, where the larger value is kept.
ResearchAccount research_account(const Snapshot& snap) {
  ResearchAccount a;
  const Json& state = *snap.state;
  a.ops = snap.account->ops;
  each_record(state, "module", [&](const Json& r) {
    if (auto bid = as_int(field(r, "bid"))) a.buildings[*bid] = as_int(field(r, "level")).value_or(0);
  });
  each_record(state, "research", [&](const Json& r) {
    if (auto rid = as_int(field(r, "rid"))) a.research[*rid] = as_int(field(r, "level")).value_or(0);
  });
  each_record(state, "resource", [&](const Json& r) {
    if (auto rid = as_int(field(r, "rid"))) a.resources[*rid] = number_or(field(r, "amount"), 0);
  });
  each_record(state, "officer", [&](const Json& r) {
    if (auto oid = as_int(field(r, "oid"))) a.officer_ranks[*oid] = as_int(field(r, "rank")).value_or(0);
  });
  each_record(state, "ship", [&](const Json& r) {
    const auto hull = as_int(field(r, "hull_id"));
    if (!hull) return;
    const int64_t tier = as_int(field(r, "tier")).value_or(0);
    // Several ships can share a hull, and a tier requirement is met by the best of them, so the
    // highest tier is kept.
    auto [it, fresh] = a.ship_tiers.try_emplace(*hull, tier);
    if (!fresh) it->second = std::max(it->second, tier);
  });
  // Any job on a project is research under way, whatever its job type says.
  each_record(state, "job", [&](const Json& r) {
    const Json& rid_value = field(r, "rid");
    if (rid_value.is_null() || (rid_value.is_string() && rid_value.get_ref<const std::string&>().empty())) return;
    const auto rid = as_int(rid_value);
    if (!rid) return;
    const double end = number_or(field(r, "start_time"), 0) + number_or(field(r, "duration"), 0) -
                       number_or(field(r, "reduction"), 0);
    // When two jobs name the same project, the later end is kept, so the remaining time runs until
    // both are over.
    auto [it, fresh] = a.running.try_emplace(*rid, end);
    if (!fresh) it->second = std::max(it->second, end);
  });
  return a;
}

// Picks the account map that fits the requirement type and compares what is there with what is
// needed. Something the account lacks counts as level 0: a needed level of 20 against a missing
// building gives `have` 0 and `met` false. A known type without a readable id is treated as
// "other".
Json research_requirement(const Catalog& cat, const ResearchAccount& a, const Json& req) {
  const Json& type = field(req, "requirement_type");
  const std::string type_text = type.is_string() ? type.get<std::string>() : value_text(type);
  const auto id = as_int(field(req, "requirement_id"));
  const Json need = number_json(field(req, "requirement_level"));
  const double need_v = need.get<double>();
  Json out = Json::object();
  // Fills the members shared by the known kinds. `id` is left out when none is passed, as for
  // ships, so check `kind` before reading it.
  auto add = [&](const char* kind, std::optional<int64_t> with_id, std::string name, int64_t have) {
    out["kind"] = kind;
    if (with_id) out["id"] = *with_id;
    out["name"] = std::move(name);
    out["need"] = need;
    out["have"] = have;
    out["met"] = static_cast<double>(have) >= need_v;
  };
  if (id && type_text == "BuildingLevel") {
    add("building", id, building_name(cat, *id), lookup(a.buildings, *id, 0));
  } else if (id && type_text == "ResearchLevel") {
    add("research", id, research_name(cat, *id), lookup(a.research, *id, 0));
  } else if (id && type_text == "OfficerRank") {
    add("officer", id, officer_name(cat, *id) + " rank", lookup(a.officer_ranks, *id, 0));
  } else if (id && type_text == "ShipTier") {
    add("ship", std::nullopt, ship_name(cat, *id) + " tier", lookup(a.ship_tiers, *id, 0));
  } else {
    // Never blocks: the view can't tell whether it is met.
    out["kind"] = "other";
    out["name"] = type_text;
    out["need"] = need;
    out["have"] = nullptr;
    out["met"] = nullptr;
  }
  return out;
}

// Pairs each cost of a level with what the account holds; a resource it has no record of counts as
// 0. Entries without a usable resource id are dropped and so never hold a project back.
Json research_costs(const Catalog& cat, const ResearchAccount& a, const Json& entry) {
  Json out = Json::array();
  const Json& costs = field(entry, "costs");
  if (!costs.is_array()) return out;
  for (const Json& c : costs) {
    const auto rid = as_int(field(c, "resource_id"));
    if (!rid) continue;
    const double have = lookup(a.resources, *rid, 0.0);
    Json row = Json::object();
    row["id"] = *rid;
    row["name"] = resource_name(cat, *rid);
    row["need"] = number_json(field(c, "amount"));
    // Whole amounts are written as integers, 1500 rather than 1500.0. The bound lies just under
    // 2^53, up to which a double holds every whole number exactly, and it keeps the cast within
    // range.
    if (std::floor(have) == have && std::fabs(have) < 9e15)
      row["have"] = static_cast<int64_t>(have);
    else
      row["have"] = have;
    out.push_back(std::move(row));
  }
  return out;
}

// Works in passes whose order matters: build the nodes with their states, add up the trees, sort,
// pick suggestions, then summarise. The suggestions read ids from the nodes' JSON, which the
// summary pass moves away, so they must come first.
Json _research(const Snapshot& snap, double now) {
  const Catalog& cat = snap.cat();
  const ResearchAccount account = research_account(snap);
  const auto details = _research_details(cat);
  const auto descriptions = _research_descriptions(cat);
  const auto tree_names = _tree_names(cat);
  // Stands in for a missing detail entry. It is static so that the reference taken in the loop has
  // something lasting to refer to.
  static const Json no_detail = Json::object();

  std::vector<Node> nodes;
  nodes.reserve(cat.research.size());
  std::unordered_map<std::string, int64_t> progress;  // tree name -> sum of levels

  for (const Json& item : cat.research) {
    const int64_t id = *as_int(item["id"]);
    auto found = details->find(id);
    const Json& detail = found == details->end() ? no_detail : found->second;
    const Json& levels = field(detail, "levels");
    const int64_t level_count = levels.is_array() ? static_cast<int64_t>(levels.size()) : 0;

    Node n;
    const Json& tree = field(item, "research_tree");
    const std::string tree_loca = id_text(field(tree, "loca_id"));
    // A missing text id is sent straight to end(), so it and an id without a name both give the
    // tree "Other".
    auto tree_name = tree_loca.empty() ? tree_names->end() : tree_names->find(tree_loca);
    n.tree = text::title_case(tree_name == tree_names->end() ? "Other" : tree_name->second);
    const auto type = as_int(field(tree, "type"));
    const std::string_view tree_type = type ? TREE_TYPES.get(*type, "Other") : "Other";
    n.main = tree_type == "Main";
    n.level = lookup(account.research, id, 0);
    const int64_t max_level = as_int(field(item, "max_level")).value_or(0);
    // The catalog's maximum wins when it is positive; otherwise the number of levels in the detail
    // file is used, so a maximum of 0 with 30 listed levels gives 30.
    n.max = max_level > 0 ? max_level : level_count;
    const Json& row = field(item, "row");
    const Json& col = field(item, "column");
    n.row = as_int(row).value_or(0);
    n.col = as_int(col).value_or(0);
    const std::string loca = id_text(field(item, "loca_id"));
    auto desc = loca.empty() ? descriptions->end() : descriptions->find(loca);
    // The table is looked up by the upper-case name; a tree it doesn't list gets 0, which leaves
    // its score unweighted.
    const int priority = PRIORITY_TREES.get(text::upper(n.tree), 0);

    Json& j = n.json;
    j = Json::object();
    j["id"] = id;
    j["name"] = research_name(cat, id);
    j["tree"] = n.tree;
    j["tree_type"] = tree_type;
    // The JSON tells "no position" (null) from row 0, while the sort uses 0 for both.
    j["row"] = as_int(row) ? Json(n.row) : Json(nullptr);
    j["col"] = as_int(col) ? Json(n.col) : Json(nullptr);
    j["level"] = n.level;
    j["max"] = n.max;
    j["desc"] = desc == descriptions->end() ? std::string() : desc->second;
    j["value_now"] = _buff_value(detail, n.level);
    j["value_next"] = n.level >= n.max ? Json(nullptr) : _buff_value(detail, n.level + 1);
    j["priority"] = priority;

    // A running job is tested first, so a project with a job shows as in progress even if its
    // level already equals the maximum.
    if (auto running = account.running.find(id); running != account.running.end()) {
      n.state = IN_PROGRESS;
    } else if (n.level >= n.max) {
      n.state = MAXED;
    }
    // Index `level` describes the step to level + 1: at level 4, levels[4] holds what level 5
    // takes. The detail file may list fewer levels than `max`, hence the separate test against
    // `level_count`.
    if (n.level < n.max && n.level >= 0 && n.level < level_count) {
      const Json& entry = levels[static_cast<size_t>(n.level)];
      Json reqs = Json::array();
      bool ops_blocks = false, other_blocks = false;
      if (const Json& list = field(entry, "requirements"); list.is_array())
        for (const Json& r : list) {
          Json row_json = research_requirement(cat, account, r);
          // `met` is null for requirements the view can't judge, and null isn't equal to false, so
          // those don't block.
          if (row_json["met"] == false) {
            // Building 0 is kept apart from the other requirements because falling short of it
            // gives a state of its own, ops_locked.
            if (row_json["kind"] == "building" && row_json["id"] == 0)
              ops_blocks = true;
            else
              other_blocks = true;
          }
          reqs.push_back(std::move(row_json));
        }
      Json costs = research_costs(cat, account, entry);
      const bool short_of = std::any_of(costs.begin(), costs.end(), [](const Json& c) {
        return number_or(c["have"], 0) < number_or(c["need"], 0);
      });
      // The first obstacle in this order names the state: a project short of building 0, another
      // requirement and resources shows as ops_locked. A state set earlier, in progress, is left
      // alone.
      if (n.state.empty())
        n.state = ops_blocks ? OPS_LOCKED : other_blocks ? NEEDS_REQUIREMENTS : short_of ? NEEDS_RESOURCES : READY;
      // Must run before `costs` is moved into `next` below.
      if (n.state == NEEDS_RESOURCES) n.closeness = closeness_of(costs);

      const Json seconds = number_json(field(entry, "research_time_in_seconds"));
      const Json power = number_json(field(entry, "strength_increase"));
      const double s = seconds.get<double>();
      Json per_hour = nullptr;
      // Rounded to one decimal: 500 power in 5400 seconds is 500 / 1.5 = 333.33, stored as 333.3.
      // A time of 0 leaves it null, which avoids the division.
      if (s != 0) per_hour = std::round(power.get<double>() / (s / 3600) * 10) / 10;
      // Each priority point adds half the base value: 333.3 per hour at priority 2 scores 333.3 *
      // 2 = 666.6. Projects that aren't ready, or lie outside the main trees, keep 0.
      if (n.state == READY && n.main) n.score = (per_hour.is_null() ? 0 : per_hour.get<double>()) * (1 + 0.5 * priority);

      Json next = Json::object();
      next["level"] = n.level + 1;
      next["requirements"] = std::move(reqs);
      next["costs"] = std::move(costs);
      next["seconds"] = seconds;
      next["power"] = power;
      next["power_per_hour"] = std::move(per_hour);
      j["state"] = n.state;
      // Held at 0 once the end has passed, since the job record stays until a sync removes it.
      if (n.state == IN_PROGRESS) j["remaining"] = std::max(0.0, account.running.at(id) - now);
      j["next"] = std::move(next);
    } else {
      // Unknown means below the maximum, but with no detail entry to say what the next level
      // takes.
      if (n.state.empty()) n.state = n.level >= n.max ? MAXED : UNKNOWN;
      j["state"] = n.state;
      if (n.state == IN_PROGRESS) j["remaining"] = std::max(0.0, account.running.at(id) - now);
    }
    progress[n.tree] += n.level;
    nodes.push_back(std::move(n));
  }

  // Needs a loop of its own: a tree's total is complete only after the last node has been added.
  for (Node& n : nodes) n.progress = progress[n.tree];
  // The first three keys order whole trees: main ones, then most levels, then name, which keeps
  // two trees with equal totals from mixing. The rest order the nodes inside a tree by state,
  // nearness to affordable and position. Full ties keep the catalog's order.
  std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
    if (a.main != b.main) return a.main;
    if (a.progress != b.progress) return a.progress > b.progress;
    if (a.tree != b.tree) return a.tree < b.tree;
    const int ra = state_rank(a.state), rb = state_rank(b.state);
    if (ra != rb) return ra < rb;
    if (a.closeness != b.closeness) return a.closeness < b.closeness;
    if (a.row != b.row) return a.row < b.row;
    return a.col < b.col;
  });

  // Suggestions: ready projects of the main trees by power per hour, weighted by the tree's
  // priority, at most three from one tree.
  std::vector<const Node*> candidates;
  // The pointers hold because `nodes` is neither resized nor reordered from here on.
  for (const Node& n : nodes)
    if (n.state == READY && n.main) candidates.push_back(&n);
  std::stable_sort(candidates.begin(), candidates.end(), [](const Node* a, const Node* b) { return a->score > b->score; });
  Json recommended = Json::array();
  std::unordered_map<std::string_view, size_t> picks;
  for (const Node* n : candidates) {
    if (recommended.size() >= kMaxSuggestions) break;
    size_t& taken = picks[n->tree];
    // A full tree is skipped rather than ending the search: if one tree has the four best scores,
    // its fourth project is passed over and the next tree gets its turn.
    if (taken >= kMaxPerTree) continue;
    ++taken;
    recommended.push_back(n->json["id"]);
  }

  // Tree summaries in first-sight order, then main trees first and most levels first.
  struct Tree {
    std::string name;
    int64_t nodes = 0, levels = 0, max_levels = 0, ready = 0, started = 0;
    bool main = false;
  };
  std::vector<Tree> trees;
  // The keys are views of the nodes' `tree` strings, so those must stay unchanged while the index
  // is in use; only the JSON is moved out of a node.
  std::unordered_map<std::string_view, size_t> tree_index;
  Json counts = Json::object();
  Json node_list = Json::array();
  for (Node& n : nodes) {
    // A new tree gets the index its entry is about to take in `trees`; for a known tree the stored
    // index is kept.
    auto [it, fresh] = tree_index.try_emplace(n.tree, trees.size());
    if (fresh) {
      trees.emplace_back();
      trees.back().name = n.tree;
      trees.back().main = n.main;
    }
    // Taken after the possible emplace_back, which can move the vector's elements and would
    // invalidate an earlier reference.
    Tree& t = trees[it->second];
    ++t.nodes;
    t.levels += n.level;
    t.max_levels += n.max;
    t.ready += n.state == READY;
    t.started += n.level > 0;
    const std::string state(n.state);
    // States are added as they turn up, so one that no project has is absent from `counts` rather
    // than 0.
    if (auto c = counts.find(state); c != counts.end())
      *c = c->get<int64_t>() + 1;
    else
      counts[state] = 1;
    node_list.push_back(std::move(n.json));
  }
  // The summary's type is the first node's tree type, read back from the node list.
  std::vector<std::string> tree_types(trees.size());
  {
    std::vector<bool> seen(trees.size(), false);
    for (const Json& j : node_list) {
      // at() finds an entry because the pass above indexed each of these nodes under the same tree
      // name.
      const size_t i = tree_index.at(j["tree"].get_ref<const std::string&>());
      if (!seen[i]) {
        seen[i] = true;
        tree_types[i] = j["tree_type"].get<std::string>();
      }
    }
  }
  std::vector<size_t> order(trees.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indexes instead of the trees, so `tree_types` still lines up with `trees`. Equal trees
  // keep first-sight order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (trees[a].main != trees[b].main) return trees[a].main;
    return trees[a].levels > trees[b].levels;
  });
  Json tree_list = Json::array();
  for (size_t i : order) {
    const Tree& t = trees[i];
    Json s = Json::object();
    s["tree"] = t.name;
    s["type"] = tree_types[i];
    s["nodes"] = t.nodes;
    s["levels"] = t.levels;
    s["max_levels"] = t.max_levels;
    s["ready"] = t.ready;
    s["started"] = t.started;
    tree_list.push_back(std::move(s));
  }

  Json out = Json::object();
  out["ops"] = account.ops;
  out["nodes"] = std::move(node_list);
  out["counts"] = std::move(counts);
  out["recommended"] = std::move(recommended);
  out["trees"] = std::move(tree_list);
  return out;
}

std::shared_ptr<const Json> research(const Snapshot& snap, double now) {
  static ViewCache<Json> cache;
  return cache.get(memo_key(snap, "research"), [&] { return _research(snap, now); });
}

}  // namespace quenlow::data
