// The app's status as the settings page shows it.
#pragma once

#include "util/json.h"

namespace quenlow::data {

// `synced_at` (the state's `updated_at`), `catalog_version` (null when the catalog can't be built),
// `app_version`, `data_dir`, `has_state` (whether state.json exists).
Json status();

}  // namespace quenlow::data
