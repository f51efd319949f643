// The guide's routes: the research path and the "where to get it" help for one resource.
#include <cmath>
#include <stdexcept>

#include "model/catalog.h"
#include "model/names.h"
#include "server/routes.h"
#include "views/guide/guide.h"

namespace quenlow::server::routes {

namespace {

Reply research_path(Call& call) {
  const Json path = guide::research_path(call.snap(), call.query_whole("id", 0), true);
  return json_reply(path.is_null() ? Json::object() : path);
}

Reply resource_help(Call& call) {
  const int64_t id = call.query_whole("id", 0);
  const std::optional<double> need = call.query_decimal("need");
  // "nan" and "inf" parse as numbers but make no sense as an amount.
  if (need && !std::isfinite(*need)) throw std::invalid_argument("invalid number: need must be finite");
  const data::Snapshot& snap = call.snap();
  const data::Catalog* cat = snap.catalog.get();
  if (!cat->resources.contains(id)) return error_reply(404, "not_found");
  const Json help = guide::resource_help(snap, id, need);
  Json out = Json::object();
  out["id"] = id;
  out["name"] = data::resource_name(*cat, id);
  for (const char* key : {"tips", "note", "source", "path"})
    if (auto it = help.find(key); it != help.end()) out[key] = *it;
  return json_reply(out);
}

}  // namespace

void add_guide_routes(RouteTable& t) {
  t.get.push_back({exact("/api/research_path"), research_path, /*catalog=*/true});
  t.get.push_back({exact("/api/resource_help"), resource_help, /*catalog=*/true});
}

}  // namespace quenlow::server::routes
