// Where the launcher's hooks meet the features that exist so far.
#include <spdlog/spdlog.h>

#include "base/paths.h"
#include "base/settings.h"
#include "app/hooks.h"
#include "model/catalog.h"
#include "server/routes.h"
#include "views/research.h"

namespace quenlow::launcher {

Hooks make_hooks() {
  Hooks h;
  h.prefs_get = [] { return settings::load(); };
  h.prefs_save = [](const Json& changes) { settings::save(changes); };
  h.load_catalog = [] { data::catalog(); };
  h.load_research_details = [] { data::_research_details(*data::catalog()); };
  h.warm_missions = [] { server::routes::warm_missions(); };
  return h;
}

}  // namespace quenlow::launcher
