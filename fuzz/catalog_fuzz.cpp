// The catalog file readers: one file of a small catalog (version, a translation table, a summary or
// a mission detail) replaced by the input, then the catalog built and every item named. The first
// byte picks the file. Checks:
//   - a build either succeeds or fails with an error (std::exception) naming the file;
//   - a file that is a JSON array (an object, for a detail file) never fails the build;
//   - the detail file reader keeps exactly what the full JSON parser reads for the kept members.
#include <array>

#include "fuzz/fuzz_support.h"
#include "model/catalog.h"
#include "model/detail_parse.h"
#include "model/names.h"
#include "util/json.h"

using namespace quenlow;
namespace fs = std::filesystem;

namespace {

// The catalog the inputs start from: a few entries in every file, missions linked by rewards, one
// detail file.
const std::array<std::pair<const char*, const char*>, 17> kFiles = {{
    {"version.txt", "7.1\n"},
    {"translations/mission_titles.json",
     R"([{"id": 10, "text": "First Light"}, {"id": "11", "text": "Second"}])"},
    {"translations/systems.json", R"([{"id": 100, "key": "title", "text": "Vessa"}])"},
    {"translations/starbase_modules.json",
     R"([{"id": 5, "key": "starbase_module_name", "text": "Operations"},
         {"id": 5, "key": "starbase_module_description", "text": "The heart"}])"},
    {"translations/materials.json", R"([{"id": 700, "key": "resource_name", "text": "Ore"}])"},
    {"translations/officer_names.json", R"([{"id": 800, "key": "officer_name", "text": "Kade"}])"},
    {"translations/ships.json", R"([{"id": 900, "key": "ship_name", "text": "Needle"}])"},
    {"translations/research.json", R"([{"id": 600, "key": "research_project_name", "text": "Optics"}])"},
    {"summary/system.json",
     R"([{"id": 100, "level": 3, "coords_x": 1.5, "coords_y": -2, "is_deep_space": false}])"},
    {"summary/building.json", R"([{"id": 0}, {"id": 5, "section": 1}])"},
    {"summary/officer.json", R"([{"id": 2000, "loca_id": 800}])"},
    {"summary/ship.json", R"([{"id": 3000, "loca_id": 900}])"},
    {"summary/research.json", R"([{"id": 4000, "loca_id": 600}])"},
    {"summary/resource.json", R"([{"id": 1000, "loca_id": 700}])"},
    {"summary/mission.json",
     R"([{"id": 10, "total_rewards": [{"type": 5, "resource_id": 11}]}, {"id": 11, "total_rewards": []},
         {"id": 12.0, "total_rewards": [{"type": 5, "resource_id": 99}]}])"},
    {"mission/10.json",
     R"({"id": 10, "chain": 10, "first_task_id": 1, "ignored": {"big": [1, 2]},
         "tasks": {"1": {"id": 1, "type": 2, "next_steps": [2], "attributes": {"target_system": 100}, "x": 0},
                   "2": {"id": 2, "type": 9, "next_steps": [], "rewards": []}}})"},
    {"mission/11.json", R"({"id": 11, "tasks": {}})"},
}};

const fs::path& catalog_dir() {
  static const fs::path dir = [] {
    fuzz::use_scratch_paths();
    const fs::path d = fuzz::scratch() / "catalog";
    for (const auto& [rel, text] : kFiles) {
      fs::create_directories((d / rel).parent_path());
      fuzz::write_file(d / rel, text);
    }
    return d;
  }();
  return dir;
}

// The kept members of a detail as the full parser reads them.
Json kept_members(const Json& full) {
  static const std::array<const char*, 6> detail_keys = {
      "id", "chain", "first_task_id", "warp", "warp_for_completion", "tasks"};
  static const std::array<const char*, 5> task_keys = {"id", "type", "next_steps", "attributes", "rewards"};
  Json out = Json::object();
  for (auto it = full.begin(); it != full.end(); ++it) {
    if (std::find_if(detail_keys.begin(), detail_keys.end(), [&](const char* k) { return it.key() == k; }) ==
        detail_keys.end())
      continue;
    if (it.key() != "tasks" || !it->is_object()) {
      out[it.key()] = *it;
      continue;
    }
    Json tasks = Json::object();
    for (auto t = it->begin(); t != it->end(); ++t) {
      if (!t->is_object()) {
        tasks[t.key()] = *t;
        continue;
      }
      Json task = Json::object();
      for (auto m = t->begin(); m != t->end(); ++m)
        if (std::find_if(task_keys.begin(), task_keys.end(), [&](const char* k) { return m.key() == k; }) !=
            task_keys.end())
          task[m.key()] = *m;
      tasks[t.key()] = std::move(task);
    }
    out["tasks"] = std::move(tasks);
  }
  return out;
}

void check_detail_reader(std::string_view text) {
  const Json full = json::try_parse(text);  // both skip one byte order mark
  Json read;
  try {
    read = data::parse_mission_detail(text);
  } catch (const std::exception& e) {
    // The JSON library takes a NUL byte for the end of the text; the reader refuses what follows.
    const bool nul = text.find('\0') != std::string_view::npos;
    FUZZ_CHECK(nul || full.is_discarded() || !full.is_object(), "the detail reader refused a JSON object: {}",
               e.what());
    return;
  }
  FUZZ_CHECK(read.is_object(), "the detail reader gave a non-object");
  if (!full.is_discarded() && full.is_object())
    FUZZ_CHECK(read == kept_members(full), "the detail reader differs from the JSON parser: {} vs {}",
               json::compact(read).substr(0, 300), json::compact(kept_members(full)).substr(0, 300));
}

void name_everything(const data::Catalog& cat) {
  for (const auto& m : cat.missions) {
    const auto id = data::as_int(m["id"]);
    FUZZ_CHECK(id.has_value(), "a mission without a whole-number id was kept");
    (void)data::mission_name(cat, *id);
    for (int64_t c : cat.children_of(*id))
      FUZZ_CHECK(cat.parents_of(c).count(*id) == 1, "children and parents disagree");
    if (const Json* d = cat.detail(*id)) (void)json::compact(*d);
  }
  for (const auto& s : cat.systems) {
    (void)json::compact(data::system_label(cat, s["id"]));
    if (s.contains("level")) (void)data::value_text(s["level"]);
  }
  for (const auto& b : cat.buildings) (void)data::building_name(cat, b["id"]);
  for (const auto& r : cat.resources) (void)data::resource_name(cat, *data::as_int(r["id"]));
  for (const auto& o : cat.officers) (void)data::officer_name(cat, *data::as_int(o["id"]));
  for (const auto& r : cat.research) (void)data::research_name(cat, *data::as_int(r["id"]));
  for (const auto& s : cat.ships) (void)data::ship_name(cat, *data::as_int(s["id"]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = catalog_dir();
  const fuzz::Input input(data, size);
  const auto& [rel, original] = kFiles[input.pick() % kFiles.size()];
  const std::string_view text = input.rest();
  const bool detail = std::string_view(rel).starts_with("mission/");
  const bool version = std::string_view(rel) == "version.txt";
  if (detail) check_detail_reader(text);

  fuzz::write_file(dir / rel, text);
  try {
    const data::CatalogPtr cat = data::build_catalog(dir, 1);
    name_everything(*cat);
  } catch (const std::exception& e) {
    const Json parsed = json::try_parse(text);
    FUZZ_CHECK(!version, "a version text failed the build: {}", e.what());
    // (A detail with a NUL byte after the object is refused; the JSON library stops at the NUL.)
    const bool nul = detail && text.find('\0') != std::string_view::npos;
    FUZZ_CHECK(nul || parsed.is_discarded() || !(detail ? parsed.is_object() : parsed.is_array()),
               "a sound {} failed the build: {}", rel, e.what());
    FUZZ_CHECK(std::string_view(e.what()).find(fs::path(rel).filename().string()) != std::string_view::npos,
               "the build error doesn't name {}: {}", rel, e.what());
  }
  fuzz::write_file(dir / rel, original);
  return 0;
}
