// A small hand-made research catalog and account for the research view tests.
//
// Resources 1 Parsteel, 2 Tritanium; buildings 0 Operations, 7 Research Lab; officer 50 Kell; ship
// hull 60 Vanguard. Trees by loca_id: 9001 "COMBAT", 9002 "STATION", 9003 "GALAXY" (type 0, Main),
// 9004 "ASCENSION" (type 1), 9005 no name (type 0), 9006 "ODD TREE" (type 7, unknown), 9007
// "STARSHIPS" (type 0).
// Each test adds the projects it needs with add(); write() puts catalog and account on disk.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "util/json.h"
#include "views/research/research.h"

namespace quenlow::testing {

inline Json research_req(const char* type, Json id, Json level) {
  Json r = Json::object();
  r["requirement_type"] = type;
  // A null id leaves the member out altogether, whereas the level is written even when null.
  if (!id.is_null()) r["requirement_id"] = std::move(id);
  r["requirement_level"] = std::move(level);
  return r;
}

// One detail level: requirements, costs (resource id, amount), seconds and power.
inline Json research_level(Json reqs, std::vector<std::pair<int64_t, double>> costs, Json seconds = 3600,
                           Json power = 10) {
  // Starts as an array so that a level without costs gets an empty list, not null.
  Json c = Json::array();
  for (const auto& [rid, amount] : costs) c.push_back(Json{{"resource_id", rid}, {"amount", amount}});
  Json l = {{"requirements", std::move(reqs)}, {"costs", std::move(c)}};
  // Passing null drops the member, which lets a test build a level with no time; power works the
  // same way.
  if (!seconds.is_null()) l["research_time_in_seconds"] = std::move(seconds);
  if (!power.is_null()) l["strength_increase"] = std::move(power);
  return l;
}

// Row, column and max_level are Json rather than integers, so a test can also give them null or an
// odd value.
struct ResearchProject {
  int64_t id = 0;
  std::string name;
  int64_t tree = 9001;  // the tree's loca_id
  Json row = 0, col = 0;
  Json max_level;      // null: left out
  Json levels;         // null: no detail file
  Json buffs = Json::array();
};

// The default account. ops and module 0 both say 20 but are written to different places, so a test
// that changes one must change the other if they are to agree.
struct ResearchAccountSpec {
  int64_t ops = 20;
  std::map<int64_t, int64_t> research, modules = {{0, 20}, {7, 10}};
  std::map<int64_t, double> resources = {{1, 1000000}, {2, 1000}};
  std::map<int64_t, int64_t> officer_ranks;
  std::vector<std::pair<int64_t, Json>> ships;  // hull, tier (null: no tier)
  std::vector<Json> jobs;                       // job records as stored
};

// Holds the catalog and account in memory and puts them on disk with write(). Changes to projects
// or files have no effect on a view until write() is called again; for the account alone,
// write_account() is enough.
class ResearchWorld {
 public:
  static constexpr int64_t COMBAT = 9001, STATION = 9002, GALAXY = 9003, ASCENSION = 9004, NAMELESS = 9005,
                           ODD = 9006, STARSHIPS = 9007;

  ResearchWorld() {
    auto& f = files.files;
    f["summary/resource.json"] = Json::array({Json{{"id", 1}, {"loca_id", 101}}, Json{{"id", 2}, {"loca_id", 102}}});
    f["translations/materials.json"] =
        Json::array({tr(101, "resource_name", "Parsteel"), tr(102, "resource_name", "Tritanium")});
    // Buildings have no loca_id here; their names are found by the building's own id, 0 or 7.
    f["summary/building.json"] = Json::array({Json{{"id", 0}}, Json{{"id", 7}}});
    f["translations/starbase_modules.json"] = Json::array(
        {tr(0, "starbase_module_name", "Operations"), tr(7, "starbase_module_name", "Research Lab")});
    f["summary/officer.json"] = Json::array({Json{{"id", 50}, {"loca_id", 150}}});
    f["translations/officer_names.json"] = Json::array({tr(150, "officer_name", "Kell")});
    f["summary/ship.json"] = Json::array({Json{{"id", 60}, {"loca_id", 160}}});
    f["translations/ships.json"] = Json::array({tr(160, "ship_name", "Vanguard")});
  }

  // Returns the stored project, so a test can fill in its row, levels or buffs before calling
  // write().
  ResearchProject& add(int64_t id, std::string name, int64_t tree = COMBAT) {
    ResearchProject p;
    p.id = id;
    p.name = std::move(name);
    p.tree = tree;
    projects.push_back(std::move(p));
    return projects.back();
  }

  void write() {
    static const std::map<int64_t, std::pair<const char*, int>> trees = {
        {COMBAT, {"COMBAT", 0}},       {STATION, {"STATION", 0}}, {GALAXY, {"GALAXY", 0}},
        {ASCENSION, {"ASCENSION", 1}}, {NAMELESS, {nullptr, 0}},  {ODD, {"ODD TREE", 7}},
        {STARSHIPS, {"STARSHIPS", 0}}};
    Json summary = Json::array();
    Json texts = Json::array();
    // Tree 9005 has a null name and so gets no text, which is how a nameless tree comes about.
    for (const auto& [loca, t] : trees)
      if (t.first) texts.push_back(tr(loca, "research_tree_name", t.first));
    for (const ResearchProject& p : projects) {
      // Project 5 gets loca_id 100005. The offset keeps small project ids clear of the tree ids
      // around 9001, which share one translation file.
      Json e = {{"id", p.id}, {"loca_id", p.id + 100000}, {"row", p.row}, {"column", p.col}};
      if (!p.max_level.is_null()) e["max_level"] = p.max_level;
      // Tree 9001 gets id 90010, so code that mixes up id and loca_id finds nothing. at() throws
      // for a tree that isn't in the table above.
      e["research_tree"] = {{"id", p.tree * 10}, {"loca_id", p.tree}, {"type", trees.at(p.tree).second}};
      summary.push_back(std::move(e));
      texts.push_back(tr(p.id + 100000, "research_project_name", p.name));
      texts.push_back(tr(p.id + 100000, "research_project_description", "About <b>" + p.name + "</b>."));
      const std::string file = "research/" + std::to_string(p.id) + ".json";
      // Drops an entry left by an earlier write() when a test has since cleared the levels.
      if (p.levels.is_null())
        files.files.erase(file);
      else
        files.files[file] = {{"id", p.id}, {"levels", p.levels}, {"buffs", p.buffs}};
    }
    files.files["summary/research.json"] = summary;
    files.files["translations/research.json"] = texts;
    files.write(dirs.paths().CATALOG);
    // Comes after the files are written, so the next use loads the new ones and not what was read
    // before.
    data::forget_catalog();
    write_account(account);
  }

  void write_account(const ResearchAccountSpec& a) {
    // Every type starts as an empty object, so an account without jobs still has a "job" member.
    Json records = {{"research", Json::object()}, {"module", Json::object()}, {"resource", Json::object()},
                    {"officer", Json::object()},  {"ship", Json::object()},   {"job", Json::object()}};
    // Records are stored under the id as text and repeat it inside, the same shape that merging
    // produces.
    for (const auto& [rid, lvl] : a.research) records["research"][std::to_string(rid)] = {{"rid", rid}, {"level", lvl}};
    for (const auto& [bid, lvl] : a.modules) records["module"][std::to_string(bid)] = {{"bid", bid}, {"level", lvl}};
    for (const auto& [rid, amount] : a.resources)
      records["resource"][std::to_string(rid)] = {{"rid", rid}, {"amount", amount}};
    for (const auto& [oid, rank] : a.officer_ranks)
      records["officer"][std::to_string(oid)] = {{"oid", oid}, {"rank", rank}, {"level", 10}};
    for (size_t i = 0; i < a.ships.size(); ++i) {
      // Ships are numbered 800, 801 and so on by position, so two of the same hull stay apart.
      Json s = {{"psid", 800 + i}, {"hull_id", a.ships[i].first}};
      if (!a.ships[i].second.is_null()) s["tier"] = a.ships[i].second;
      records["ship"][std::to_string(800 + i)] = std::move(s);
    }
    for (size_t i = 0; i < a.jobs.size(); ++i) records["job"]["job-" + std::to_string(i)] = a.jobs[i];
    // The operations level goes into the profile under "other", not among the modules.
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records", records},
                  {"other", {{"profile", {{"level", a.ops}}}}}};
    // The first write adds one space, the second two. JSON allows them at the end, and writing an
    // identical account again still gives a file of another size.
    write_text(dirs.paths().STATE_FILE, json::compact(state) + std::string(++writes_, ' '));
  }

  // The view, uncached, as of `now`.
  Json view(double now = 1'000'000) const { return data::_research(data::take_snapshot(), now); }

  // The node of one project in a view.
  static const Json& node(const Json& view, int64_t id) {
    // The result refers into the view passed in, so the view must be kept in a variable for as
    // long as the node is used.
    for (const Json& n : view["nodes"])
      if (n["id"] == id) return n;
    // A project that isn't in the view gives a shared null, which a test can check for instead of
    // failing on a missing element.
    static const Json none;
    return none;
  }

  ModelDirs dirs;
  CatalogFiles files;
  std::deque<ResearchProject> projects;  // a deque: add() hands out references that stay valid
  ResearchAccountSpec account;

 private:
  int writes_ = 0;  // pads each write so the state file's size changes too
};

}  // namespace quenlow::testing
