// The app's status as the settings page shows it.
#pragma once

#include "util/json.h"

namespace quenlow::data {

// `synced_at` (the state's `updated_at`, null when there is none or it can't be read),
// `catalog_version` (the downloaded catalog's version.txt, null without one), `app_version`,
// `data_dir`, `has_state` (whether state.json exists).
Json status();

// The state's `updated_at` for the pages' polls: null when there is no state or it can't be read
// (the views that need the state report that error themselves).
Json last_sync();

}  // namespace quenlow::data
