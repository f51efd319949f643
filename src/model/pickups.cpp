/*
 * Turns the per-system files inside out: they list missions under planets, and the result lists
 * planets under each mission. read_pickup_points does the reading and pickup_points keeps its
 * result per catalog.
 */
#include "model/pickups.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "model/catalog_memo.h"
#include "util/files.h"

namespace quenlow::data {

namespace fs = std::filesystem;

PickupMap read_pickup_points(const fs::path& system_dir) {
  std::vector<fs::path> names;
  std::error_code ec;
  // The error_code overloads don't throw: an unopenable folder gives an empty map, and an error
  // midway keeps the names found so far.
  for (fs::directory_iterator it(system_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") names.push_back(it->path());
  // The order is by text, so 10.json comes before 9.json.
  std::sort(names.begin(), names.end());

  PickupMap out;
  for (const fs::path& file : names) {
    const auto text = files::read(file);
    if (!text) continue;
    const Json system = json::try_parse(*text);
    if (!system.is_object()) continue;
    const Json& planets = json::field(system, "planets");
    if (!planets.is_array()) continue;
    const Json sid = json::field(system, "id");
    for (const Json& planet : planets) {
      const Json& missions = json::field(planet, "missions");
      if (!missions.is_array()) continue;
      // Built once per planet, then copied into the list of each mission it offers.
      const Json point = {{"system", sid},
                          {"planet", json::field(planet, "id")},
                          {"x", json::field(planet, "coords_x")},
                          {"y", json::field(planet, "coords_y")}};
      for (const Json& mid : missions) {
        const auto id = as_int(mid);
        if (!id) continue;
        // operator[] inserts a null value for a new id, which the next line turns into a list.
        Json& list = out[*id];
        if (list.is_null()) list = Json::array();
        list.push_back(point);
      }
    }
  }
  return out;
}

std::shared_ptr<const PickupMap> pickup_points(const Catalog& cat) {
  static CatalogMemo<PickupMap> memo([](const Catalog& c) { return read_pickup_points(c.dir / "system"); });
  return memo.get(cat);
}

}  // namespace quenlow::data
