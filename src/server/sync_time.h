// The state's last sync time for /api/ping and the settings page, through the account context.
#pragma once

#include "util/json.h"

namespace quenlow::server {

// The state's `updated_at`, or null when there is no state (or it can't be read).
Json synced_at();

}  // namespace quenlow::server
