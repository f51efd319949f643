// The mission guide: plain-language help for each mission step, where a resource comes from,
// the research path to a research project and the next Operations goal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "model/tables.h"
#include "util/json.h"

namespace quenlow::guide {

// Resources the catalog can't explain: made from others rather than mined or dropped.
struct Conversion {
  std::vector<std::string_view> inputs;
  std::string_view how;
};
extern const data::CodeTable<std::string_view, Conversion> CONVERSIONS;

// Resources that come from researching a project.
struct ResearchSource {
  std::string_view research;
  std::string_view note;
};
extern const data::CodeTable<std::string_view, ResearchSource> RESOURCE_RESEARCH;

// An unopened token resource ("1M Dilithium Token"): what one piece opens into.
struct Token {
  int64_t amount = 0;
  char unit = 0;  // 0 for none, else K, M, B or T
  std::string resource;
  double per_piece = 0;  // amount x unit
};
// The token a resource name stands for, or nothing when the name is not a token's.
std::optional<Token> parse_token(std::string_view name);
// The factor of a unit letter (none = 1, K, M, B, T); 0 for any other letter.
double unit_factor(char unit);

struct GuideTables;

// The guide context: the catalog and the account as one call of the guide reads them.
class GuideContext {
 public:
  explicit GuideContext(const data::Snapshot& snap);

  // The snapshot itself, for the views the guide quotes (the station's rows, the next Ops level).
  data::Snapshot snap;
  data::CatalogPtr cat;
  std::shared_ptr<const Json> state;
  std::shared_ptr<const data::ViewPrefs> prefs;
  std::shared_ptr<const GuideTables> tables;
  int64_t ops = 1;
  std::unordered_map<int64_t, double> res;        // resource id -> amount held (records only)
  std::unordered_map<int64_t, int64_t> modules;   // building id -> level
  std::unordered_set<int64_t> completed, active;  // mission ids
  std::vector<const Json*> ships;                 // ship records, in record order

  // "{name} (lvl {level})", or "system {sid}" without a label.
  std::string sysname(int64_t sid) const;
  // Up to 6 lines naming owned ships and officers whose abilities mention the keyword.
  std::vector<std::string> owned_boosters(std::string_view keyword) const;
  // The first three officers suggested for fighting hostiles, joined by ", " (empty when none).
  std::string hostile_crew() const;
  // The officers view: `officers` rows (`name`, `rank`, `owned`, and the abilities `captain`,
  // `ability`, `below_decks`, each null or with `text`) and `suggestions` (activity name -> list of
  // candidates with `name`). Fetched on first use, since most help lines don't need it; an empty view
  // when it can't be built.
  const Json& officer_view() const;
  mutable std::shared_ptr<const Json> officers;
  // The survey ship of longest warp range: `warp` and `ship`, or null.
  Json miner;
};

// The help lines for one task of a mission detail (never throws on missing attributes).
Json how_to(const GuideContext& ctx, const Json& task);

// One list of help lines per step of the mission, in the mission's step order; empty without a
// detail file.
Json guide_steps(const data::Snapshot& snap, int64_t mission_id);
Json guide_steps(const GuideContext& ctx, int64_t mission_id);

// Where to get a resource: `tips`, and for a resource that comes from research `note`, `source`
// and `path`. The tips start with the account's own lines ("You ..."), then conversion, mining,
// drops, missions and the fallback.
Json resource_help(const data::Snapshot& snap, int64_t resource_id, std::optional<double> need = std::nullopt);
Json resource_help(const GuideContext& ctx, int64_t resource_id, std::optional<double> need);

// The resource sources of one resource as help lines; depth 0 is the top (a depth-1 call lists
// what an input of a conversion comes from).
std::vector<std::string> resource_sources(const GuideContext& ctx, int64_t resource_id, std::optional<double> need,
                                          int depth);

// What the account's unopened tokens of this resource are worth in the resource itself.
double token_value(const GuideContext& ctx, int64_t resource_id);

// The research path to a research (by id, or by name when no research has that id): `target`,
// `steps` (prerequisites first), `days`, `short`; with `help`, each short entry gets a `how`.
// Null when nothing matches.
Json research_path(const data::Snapshot& snap, int64_t research_id, bool help = false);
Json research_path(const data::Snapshot& snap, std::string_view research_name, bool help = false);
Json research_path(const GuideContext& ctx, const Json& id_or_name, bool help);

// The next Operations goal (`level`, `short`, `buildings`, `rewarding`), or null when there is no
// next Operations level.
Json ops_goal(const data::Snapshot& snap);
Json ops_goal(const GuideContext& ctx);

}  // namespace quenlow::guide
