// The Ops path: every building upgrade needed to reach an Operations level, prerequisites first.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "model/names.h"
#include "views/station/station.h"
#include "views/station/station_internal.h"

namespace quenlow::data {

using json::field;
using namespace station_detail;

namespace {

// The highest Operations level a plan goes to, whatever is asked.
constexpr int64_t kTopLevel = 80;

class Planner {
 public:
  Planner(const RequirementContext& ctx, const BuildingFiles& files) : ctx_(ctx), files_(files) {}

  // Plans building `b` up to level `want`. Requirements on other buildings are planned first; a
  // requirement that leads back to an upgrade being planned ends that building's planning (and is
  // reported), as does a level the building file lacks. Iterative: a long chain of requirements
  // must not run the request thread out of stack.
  void ensure(int64_t b, int64_t want) {
    struct Frame {
      int64_t b, want, n = 0;
      const Json* reqs = nullptr;  // the requirements of level n while it is being planned
      size_t next = 0;
    };
    std::vector<Frame> stack{{b, want}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (!f.reqs) {
        const int64_t planned = level(f.b);
        if (planned >= f.want) {
          stack.pop_back();
          continue;
        }
        const int64_t n = planned + 1;
        if (visiting_.count({f.b, n})) {
          stop(f.b, n, "loop");
          stack.pop_back();
          continue;
        }
        const Json& levels = _building_levels(files_, f.b);
        if (static_cast<int64_t>(levels.size()) < n) {
          stop(f.b, n, "no_level");
          stack.pop_back();
          continue;
        }
        visiting_.insert({f.b, n});
        f.n = n;
        const Json& reqs = field(levels[static_cast<size_t>(n - 1)], "requirements");
        f.reqs = reqs.is_array() ? &reqs : &kNone;
        f.next = 0;
      }
      if (f.next < f.reqs->size()) {
        const Json& r = (*f.reqs)[f.next++];
        const auto id = as_int(field(r, "requirement_id"));
        const auto lvl = as_int(field(r, "requirement_level"));
        if (field(r, "requirement_type") == "BuildingLevel" && id && lvl) {
          stack.push_back({*id, *lvl});  // invalidates f; the loop takes the new top
        } else {
          note_requirement(r);
        }
        continue;
      }
      visiting_.erase({f.b, f.n});
      planned_[f.b] = f.n;
      steps_.emplace_back(f.b, f.n);
      f.reqs = nullptr;  // on to the building's next level
    }
  }

  Json result(int64_t target, Json note) const {
    const Catalog& cat = *ctx_.c;
    Json steps = Json::array();
    struct Total {
      int64_t id;
      Json name, have;
      double need = 0;
    };
    std::vector<Total> totals;  // first-appearance order
    std::unordered_map<int64_t, size_t> total_index;
    double total_seconds = 0;
    for (const auto& [b, n] : steps_) {
      const Json& entry = _building_levels(files_, b)[static_cast<size_t>(n - 1)];
      const double seconds = json_number(field(entry, "build_time_in_seconds")).value_or(0);
      total_seconds += seconds;
      Json costs = Json::array();
      if (const Json& list = field(entry, "costs"); list.is_array())
        for (const Json& cost : list) {
          const auto rid = as_int(field(cost, "resource_id"));
          if (!rid) continue;
          const double need = json_number(field(cost, "amount")).value_or(0);
          auto [it, fresh] = total_index.try_emplace(*rid, totals.size());
          if (fresh) totals.push_back({*rid, resource_name(cat, *rid), station_number(ctx_.amount(*rid))});
          Total& total = totals[it->second];
          total.need += need;
          // Thousands of steps share a handful of resources: their names and amounts are made once.
          Json row = Json::object();
          row["id"] = *rid;
          row["name"] = total.name;
          row["need"] = station_number(need);
          row["have"] = total.have;
          costs.push_back(std::move(row));
        }
      Json step = Json::object();
      step["id"] = b;
      step["name"] = building_name(cat, b);
      step["level"] = n;
      step["seconds"] = station_number(seconds);
      step["costs"] = std::move(costs);
      step["is_ops"] = b == 0;
      steps.push_back(std::move(step));
    }
    std::stable_sort(totals.begin(), totals.end(), [](const Total& a, const Total& b) { return a.need > b.need; });
    Json total_costs = Json::array();
    for (Total& t : totals)
      total_costs.push_back(Json{{"id", t.id}, {"name", std::move(t.name)}, {"need", t.need}, {"have", std::move(t.have)}});
    Json out = Json::object();
    out["ops"] = ctx_.ops;
    out["target"] = target;
    out["steps"] = std::move(steps);
    out["total_costs"] = std::move(total_costs);
    out["total_seconds"] = station_number(total_seconds);
    out["other_requirements"] = other_;
    out["stopped"] = stopped_;
    out["note"] = std::move(note);
    return out;
  }

  // The building ids of the planned steps.
  std::set<int64_t> building_ids() const {
    std::set<int64_t> ids;
    for (const auto& step : steps_) ids.insert(step.first);
    return ids;
  }

 private:
  int64_t level(int64_t b) const {
    auto it = planned_.find(b);
    return it != planned_.end() ? it->second : ctx_.building_level(b);
  }

  // A requirement other than a building level that the account doesn't meet yet, listed once per
  // type, id and level (a later duplicate takes the earlier one's place).
  void note_requirement(const Json& r) {
    Json row = ctx_.req(r);
    if (row["met"] == true) return;
    const auto key = std::make_tuple(json::compact(field(r, "requirement_type")), json::compact(field(r, "requirement_id")),
                                     json::compact(field(r, "requirement_level")));
    if (auto it = other_index_.find(key); it != other_index_.end()) {
      other_[it->second] = std::move(row);
      return;
    }
    other_index_.emplace(key, other_.size());
    other_.push_back(std::move(row));
  }

  void stop(int64_t b, int64_t n, const char* why) {
    if (!stopped_seen_.insert({b, n}).second) return;
    stopped_.push_back(Json{{"id", b}, {"name", building_name(*ctx_.c, b)}, {"level", n}, {"why", why}});
  }

  static inline const Json kNone = Json::array();
  const RequirementContext& ctx_;
  const BuildingFiles& files_;
  std::unordered_map<int64_t, int64_t> planned_;
  std::set<std::pair<int64_t, int64_t>> visiting_;
  std::vector<std::pair<int64_t, int64_t>> steps_;
  Json other_ = Json::array();
  std::map<std::tuple<std::string, std::string, std::string>, size_t> other_index_;
  Json stopped_ = Json::array();
  std::set<std::pair<int64_t, int64_t>> stopped_seen_;
};

}  // namespace

// The ids of the buildings on the way to the next Operations level (used by the station view).
std::set<int64_t> ops_path_buildings(const Snapshot& snap, const RequirementContext& ctx) {
  const auto files = building_files(snap.cat());
  Planner planner(ctx, *files);
  if (static_cast<int64_t>(_building_levels(*files, 0).size()) > ctx.ops) planner.ensure(0, ctx.ops + 1);
  return planner.building_ids();
}

Json ops_path(const Snapshot& snap, int64_t asked) {
  const RequirementContext ctx(snap);
  const auto files = building_files(snap.cat());
  const int64_t known = static_cast<int64_t>(_building_levels(*files, 0).size());
  const int64_t next = ctx.ops + 1;
  int64_t target = std::max(std::min(asked, kTopLevel), next);
  if (known >= next) target = std::min(target, known);

  Json note = nullptr;
  if (known < next)
    note = fmt::format("Operations {} is the highest level the game data knows: there is nothing more to plan.", ctx.ops);
  else if (asked != 0 && asked < next)
    note = fmt::format("You already have Operations {}, so this plans Operations {}.", ctx.ops, target);
  else if (asked > target && target == known)
    note = fmt::format("The game data knows Operations up to level {}, so this plans that level.", target);
  else if (asked > target)
    note = fmt::format("Plans go up to Operations {} at most, so this plans that level.", target);

  Planner planner(ctx, *files);
  if (known >= next) planner.ensure(0, target);
  return planner.result(target, std::move(note));
}

}  // namespace quenlow::data
