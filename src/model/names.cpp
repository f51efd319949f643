/*
 * Turns catalog ids into text for display, with a fallback built from the id when no name is
 * found. Missions, systems and buildings are looked up directly by the id as decimal text.
 * Resources, officers, research and ships take a detour through loca_name, which reads the item's
 * row for the key of its name. find_name does the lookup for both routes.
 */
#include "model/names.h"
#include "util/text.h"

#include <fmt/format.h>

namespace quenlow::data {

namespace {


// Points into the map itself, so the result is valid only while the caller's catalog lives; null
// means no entry.
const std::string* find_name(const NameMap& names, const std::string& key) {
  auto it = names.find(key);
  return it == names.end() ? nullptr : &it->second;
}

// A name through the item's loca_id in `names`, or the kind word and the id.
std::string loca_name(const ItemTable& items, const NameMap& names, int64_t id, std::string_view kind) {
  // Two lookups: item 12 with `loca_id` 340 is named by the entry "340", not "12".
  if (const Json* item = items.find(id)) {
    auto loca = item->find("loca_id");
    if (loca != item->end() && !loca->is_null()) {
      const std::string key = id_text(*loca);
      if (!key.empty())
        if (const std::string* name = find_name(names, key)) return *name;
    }
  }
  // Reached when the item, its `loca_id` or the name is missing. The text shows the item's own id,
  // so the example above would read "Resource 12".
  return fmt::format("{} {}", kind, id);
}

// Returns a copy, so a label built from it doesn't depend on the catalog staying alive.
Json member_or_null(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? Json() : *it;
}

}  // namespace

std::string value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Floats are kept out even when as_int gives a number for them, so that 2.5 keeps its fraction
  // in the next branch.
  if (auto n = as_int(value); n && !value.is_number_float()) return std::to_string(*n);
  if (value.is_number_float()) return fmt::format("{}", value.get<double>());
  return json::compact(value);
}

Json system_label(const Catalog& cat, std::optional<int64_t> system_id) {
  if (!system_id || *system_id <= 0) return nullptr;
  const int64_t sid = *system_id;
  Json out = Json::object();
  out["id"] = sid;
  const std::string* name = find_name(cat.system_names, std::to_string(sid));
  out["name"] = name ? *name : fmt::format("System {}", sid);
  const Json* sys = cat.systems.find(sid);
  if (sys) {
    out["level"] = member_or_null(*sys, "level");
    out["x"] = member_or_null(*sys, "coords_x");
    out["y"] = member_or_null(*sys, "coords_y");
    // A stored null is treated like a missing flag; other values are copied unchanged.
    Json deep = member_or_null(*sys, "is_deep_space");
    out["deep_space"] = deep.is_null() ? Json(false) : deep;
  } else {
    // Sets the same members as the branch above, so readers find every key for an unknown system
    // too.
    out["level"] = nullptr;
    out["x"] = nullptr;
    out["y"] = nullptr;
    out["deep_space"] = false;
  }
  return out;
}

Json system_label(const Catalog& cat, const Json& system_id) {
  // Text such as "42" gives null here, whereas building_name accepts text ids.
  if (!system_id.is_number()) return nullptr;
  // `id` is an optional, which selects the other overload; this doesn't call itself.
  if (auto id = as_int(system_id)) return system_label(cat, id);
  return nullptr;
}


std::string mission_name(const Catalog& cat, int64_t mission_id) {
  if (const std::string* name = find_name(cat.mission_titles, std::to_string(mission_id))) return *name;
  return fmt::format("Mission {}", mission_id);
}


std::string building_name(const Catalog& cat, int64_t building_id) {
  if (const std::string* name = find_name(cat.building_names, std::to_string(building_id))) {
    // A name made only of spaces becomes empty here and falls through to "Building" and the id.
    std::string t = text::trim(*name);
    if (!t.empty()) return t;
  }
  return fmt::format("Building {}", building_id);
}


std::string building_name(const Catalog& cat, const Json& building_id) {
  if (auto id = as_int(building_id)) return building_name(cat, *id);
  // Text that as_int gave no number for is tried as a map key exactly as written.
  if (building_id.is_string()) {
    const std::string& key = building_id.get_ref<const std::string&>();
    if (const std::string* name = find_name(cat.building_names, key)) {
      std::string t = text::trim(*name);
      if (!t.empty()) return t;
    }
    return "Building " + key;
  }
  return "Building " + value_text(building_id);
}

// This and the three functions below differ only in table, name map and kind word. Names come back
// as stored, without the trimming buildings get.
std::string resource_name(const Catalog& cat, int64_t id) {
  return loca_name(cat.resources, cat.resource_names, id, "Resource");
}
std::string officer_name(const Catalog& cat, int64_t id) {
  return loca_name(cat.officers, cat.officer_names, id, "Officer");
}
std::string research_name(const Catalog& cat, int64_t id) {
  return loca_name(cat.research, cat.research_names, id, "Research");
}
std::string ship_name(const Catalog& cat, int64_t id) { return loca_name(cat.ships, cat.ship_names, id, "Ship"); }


}  // namespace quenlow::data
