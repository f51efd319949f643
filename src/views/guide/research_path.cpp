// The research path: every research level needed, prerequisites first, to reach the next level of
// a research project, with its costs, time and what the account is short of.
#include <cmath>
#include <functional>
#include <unordered_set>

#include <fmt/format.h>

#include "model/names.h"
#include "views/guide/guide_internal.h"
#include "views/research/research.h"

namespace quenlow::guide {

using data::as_int;
using json::field;

namespace {

// For example, 100000 seconds are 1.157 days and come out as 1.2.
double one_decimal(double v) { return std::round(v * 10) / 10; }

int64_t whole(double v) { return static_cast<int64_t>(std::llround(v)); }

// Insertion-ordered sums by key.
template <typename K>
struct OrderedSums {
  std::vector<std::pair<K, double>> rows;
  // Finds the row by a linear search and adds it with 0 when absent. The reference points into
  // `rows`, so it must be used before another new key is added, as growth can move the rows.
  double& operator[](const K& key) {
    for (auto& row : rows)
      if (row.first == key) return row.second;
    rows.emplace_back(key, 0.0);
    return rows.back().second;
  }
};

// Walks the research requirements depth first, gathering steps and total time as it goes. The
// visited set and the results build up over the object's life, so each path needs a new one. It
// keeps a reference to the context, which must outlive it.
class PathWalk {
 public:
  PathWalk(const GuideContext& ctx) : ctx_(ctx), details_(data::_research_details(*ctx.cat)) {
    if (const Json& records = field(field(*ctx.state, "records"), "research"); records.is_object())
      for (const auto& [key, r] : records.items())
        if (auto rid = as_int(field(r, "rid"))) levels_[*rid] = as_int(field(r, "level")).value_or(0);
  }

  // A research the account has no record of counts as level 0, so its first step starts at level
  // 1.
  int64_t level_of(int64_t id) const {
    auto it = levels_.find(id);
    return it == levels_.end() ? 0 : it->second;
  }

  // Adds the steps for `id` up to `asked`, its prerequisites first; each research is visited once.
  void visit(int64_t id, int64_t asked) {
    const int64_t start = level_of(id) + 1;
    if (visited_.count(id) || start > asked) return;
    // Marked before the requirements are followed, so projects that require each other in a circle
    // can't recurse forever.
    visited_.insert(id);
    const auto detail = details_->find(id);
    if (detail == details_->end()) return;
    const Json& levels = field(detail->second, "levels");
    const int64_t count = levels.is_array() ? static_cast<int64_t>(levels.size()) : 0;
    // A level beyond the last one in the file is cut down to what the file holds.
    const int64_t end = std::min<int64_t>(asked, count);
    if (start > end) return;  // nothing left to research in the file

    OrderedSums<int64_t> costs;
    OrderedSums<int64_t> blocked;  // building -> highest level asked
    double seconds = 0;
    for (int64_t level = start; level <= end; ++level) {
      // Levels count from 1 and the array from 0, so level 3 is read from index 2.
      const Json& entry = levels[static_cast<size_t>(level - 1)];
      if (const Json& reqs = field(entry, "requirements"); reqs.is_array())
        for (const Json& req : reqs) {
          const Json& type = field(req, "requirement_type");
          const auto rid = as_int(field(req, "requirement_id"));
          const int64_t need = as_int(field(req, "requirement_level")).value_or(0);
          if (!rid) continue;
          // A requirement on the project itself is passed over, because this loop already goes
          // through its levels in order.
          if (type == "ResearchLevel" && *rid != id) {
            // The recursive call appends its step before this one reaches its own push_back at the
            // end, which is what puts prerequisites first in `steps_`.
            visit(*rid, need);
          } else if (type == "BuildingLevel") {
            auto have = ctx_.modules.find(*rid);
            // A building missing from the account's modules counts as level 0, so any positive
            // requirement blocks.
            if ((have == ctx_.modules.end() ? 0 : have->second) < need) {
              double& highest = blocked[*rid];
              // Only the highest demand per building is kept: levels that ask for 20 and then 25
              // report 25 once.
              highest = std::max(highest, static_cast<double>(need));
            }
          }
        }
      if (const Json& list = field(entry, "costs"); list.is_array())
        for (const Json& c : list)
          if (auto rid = as_int(field(c, "resource_id"))) costs[*rid] += number(c, "amount").value_or(0);
      seconds += number(entry, "research_time_in_seconds").value_or(0);
    }

    std::string name = data::research_name(*ctx_.cat, id);
    // Going from 3 to 5 appends both numbers with an arrow, and a single level 4 appends " level
    // 4". A step that covers only level 1 keeps the bare name.
    if (end > start)
      name += fmt::format(" {}\u2192{}", start, end);
    else if (end > 1)
      name += fmt::format(" level {}", end);
    Json cost_rows = Json::array();
    for (const auto& [rid, amount] : costs.rows) {
      auto held = ctx_.res.find(rid);
      cost_rows.push_back(Json{{"name", data::resource_name(*ctx_.cat, rid)},
                               {"rid", rid},
                               {"need", whole(amount)},
                               {"have", held == ctx_.res.end() ? 0 : whole(held->second)}});
    }
    Json blocked_by = Json::array();
    for (const auto& [bid, level] : blocked.rows)
      blocked_by.push_back(fmt::format("{} level {}", data::building_name(*ctx_.cat, bid), whole(level)));
    // Summed in raw seconds, so the overall days are rounded once and may differ slightly from the
    // sum of the rounded days per step.
    total_seconds_ += seconds;
    steps_.push_back(Json{{"id", id},
                          {"name", std::move(name)},
                          {"days", one_decimal(seconds / 86400)},
                          {"costs", std::move(cost_rows)},
                          {"blocked_by", std::move(blocked_by)}});
  }

  Json steps_ = Json::array();
  double total_seconds_ = 0;

 private:
  const GuideContext& ctx_;
  std::shared_ptr<const data::ResearchDetails> details_;
  std::unordered_map<int64_t, int64_t> levels_;
  std::unordered_set<int64_t> visited_;
};

}  // namespace

// Tries the argument as a research id in the catalog first, then as an exact research name; if
// neither matches, the result is null. A project with no further level in its file still gives an
// object, with no steps and nothing short.
Json research_path(const GuideContext& ctx, const Json& id_or_name, bool help) {
  std::optional<int64_t> target;
  if (auto id = as_int(id_or_name); id && ctx.cat->research.contains(*id)) {
    target = id;
  } else if (id_or_name.is_string()) {
    auto it = ctx.tables->research_ids.find(id_or_name.get<std::string>());
    if (it != ctx.tables->research_ids.end()) target = it->second;
  }
  if (!target) return nullptr;

  PathWalk walk(ctx);
  // Asks for just one level above the current one; the rest of the path comes from the
  // requirements of that level.
  walk.visit(*target, walk.level_of(*target) + 1);

  // Totals per resource name, in first-seen order, with the id each was first seen under.
  struct Total {
    std::string name;
    int64_t rid;
    int64_t need, have;
  };
  // Shortage is judged on the sum over the whole path. With 600 held, steps needing 300 and 500
  // are each affordable alone, but their total of 800 is short.
  std::vector<Total> totals;
  for (const Json& step : walk.steps_)
    for (const Json& c : step["costs"]) {
      const std::string& name = c["name"].get_ref<const std::string&>();
      auto it = std::find_if(totals.begin(), totals.end(), [&](const Total& t) { return t.name == name; });
      if (it == totals.end())
        totals.push_back({name, c["rid"].get<int64_t>(), c["need"].get<int64_t>(), c["have"].get<int64_t>()});
      else
        it->need += c["need"].get<int64_t>();
    }
  Json short_list = Json::array();
  for (const Total& t : totals) {
    if (t.need <= t.have) continue;
    Json entry = {{"name", t.name}, {"need", t.need}, {"have", t.have}};
    if (help) {
      Json how = nullptr;
      try {
        const Json rh = resource_help(ctx, t.rid, static_cast<double>(t.need));
        // Takes the first tip that doesn't open with "You have"; if there is none, `how` stays
        // null.
        for (const Json& tip : rh["tips"])
          if (!starts_with(tip.get_ref<const std::string&>(), "You have")) {
            how = tip;
            break;
          }
      } catch (const std::exception&) {
        how = nullptr;  // the path is still worth showing without this hint
      }
      entry["how"] = std::move(how);
    }
    short_list.push_back(std::move(entry));
  }

  Json out = Json::object();
  out["target"] = data::research_name(*ctx.cat, *target);
  // The steps are moved out only now, because the totals above were read from them.
  out["steps"] = std::move(walk.steps_);
  out["days"] = one_decimal(walk.total_seconds_ / 86400);
  out["short"] = std::move(short_list);
  return out;
}

// The temporary context lives until the full call returns, which covers the reference PathWalk
// keeps to it.
Json research_path(const data::Snapshot& snap, int64_t research_id, bool help) {
  return research_path(GuideContext(snap), Json(research_id), help);
}

Json research_path(const data::Snapshot& snap, std::string_view research_name, bool help) {
  return research_path(GuideContext(snap), Json(std::string(research_name)), help);
}

}  // namespace quenlow::guide
