// Small hand-written catalogs and a data folder for the model tests.
#pragma once

#include <map>
#include <string>

#include "base/paths.h"
#include "model/catalog.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow::testing {

// A minimal catalog: every file the model requires, empty unless a test sets it.
// Keys are paths relative to the catalog folder; a null value leaves the file out.
struct CatalogFiles {
  std::string version = "7.1\n";
  std::map<std::string, Json> files;

  CatalogFiles() {
    for (const char* t : {"mission_titles", "systems", "starbase_modules", "materials", "officer_names", "ships",
                          "research"})
      files[std::string("translations/") + t + ".json"] = Json::array();
    for (const char* s : {"system", "building", "officer", "ship", "research", "resource", "mission"})
      files[std::string("summary/") + s + ".json"] = Json::array();
  }

  void write(const fs::path& dir) const {
    fs::create_directories(dir);
    write_text(dir / "version.txt", version);
    for (const auto& [rel, value] : files)
      if (!value.is_null()) write_text(dir / rel, json::compact(value));
  }
};

inline Json tr(Json id, const std::string& key, Json text) {
  return Json{{"id", std::move(id)}, {"key", key}, {"text", std::move(text)}};
}

// A temporary data folder and app folder that the process's paths point at while it lives;
// the catalog memo is forgotten on entry and exit so tests don't see each other's catalogs.
class ModelDirs {
 public:
  ModelDirs() {
    previous_ = paths::get();
    paths::Paths p = *previous_;
    p.DATA = tmp_ / "data";
    p.APP_DIR = tmp_ / "app";
    p.CATALOG = p.DATA / "catalog";
    p.STATE_FILE = p.DATA / "state.json";
    // Everything the data folder holds points into the temporary one, so no test writes beside the sources.
    p.SETTINGS_FILE = p.DATA / "settings.json";
    p.TOKEN_FILE = p.DATA / "token.txt";
    p.SYNC_LOG = p.DATA / "sync_log.jsonl";
    p.APP_LOG = p.DATA / "app.log";
    p.TRIGGERS_FILE = p.APP_DIR / "dashboard" / "storyline_triggers.json";
    fs::create_directories(p.DATA);
    fs::create_directories(p.APP_DIR / "dashboard");
    paths::use(p);
    data::forget_catalog();
  }
  ~ModelDirs() {
    data::forget_catalog();
    paths::use(*previous_);
  }
  const paths::Paths& paths() const { return paths::get(); }
  fs::path dashboard(const std::string& name) const { return paths().APP_DIR / "dashboard" / name; }

 private:
  TempDir tmp_{"quenlow-model"};
  std::optional<paths::Paths> previous_;
};

}  // namespace quenlow::testing
