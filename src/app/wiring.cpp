// Where the launcher's hooks meet the features that exist so far.
#include <spdlog/spdlog.h>

#include "app/hl_paths.h"
#include "app/hooks.h"
#include "model/catalog.h"
#include "views/guide.h"

namespace quenlow::vrk_app {

Hooks make_hooks() {
  guide::install();
  Hooks h;
  h.window_main = [](const std::string& url) {
    spdlog::info("The app window is not available on this platform; open {} in a browser", url);
    return 0;
  };
  h.overlay_main = [](int, const std::filesystem::path&) {
    spdlog::info("The in-game overlay is not available on this platform");
    return 0;
  };
  h.prefs_get = [] { return hl_paths::settings(); };
  h.prefs_save = [](const Json& changes) { hl_paths::save_settings(changes); };
  h.load_catalog = [] { data::catalog(); };
  return h;
}

}  // namespace quenlow::vrk_app
