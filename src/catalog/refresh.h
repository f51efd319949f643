// The catalog refresh the Settings page starts: a download on a background thread with its status.
#pragma once

#include <functional>

#include "util/json.h"

namespace quenlow::refresh {

// Starts a refresh and answers true, or false at once when one is already running.
// `completion` runs after a good download (the catalog reload).
bool refresh_catalog(std::function<void()> completion);

// A copy of the status: running, ok, last, output, and progress once a refresh has started.
Json refresh_status();

}  // namespace quenlow::refresh
