// Placeholder until the catalog refresh lands.
#include "shell/refresh.h"

namespace quenlow::refresh {

bool refresh_catalog(std::function<void()>) { return false; }
Json refresh_status() {
  return Json{{"running", false}, {"ok", nullptr}, {"last", nullptr}, {"output", ""}, {"progress", ""}};
}

}  // namespace quenlow::refresh
