/*
 * Shows a toast if the master switch is on, turning every exception into a logged false.
 */
#include "watcher/notify.h"

#include <spdlog/spdlog.h>

#include "base/crash.h"
#include "base/prefs.h"

namespace quenlow::notify {

bool enabled() { return prefs::get().value("alerts", true); }

bool toast(const std::string& title, const std::string& body, const platform::ProcessStarter& start) {
  try {
    // Inside the try, so that a throw while reading the preferences is caught too.
    if (!enabled()) return false;
    return platform::show_toast(title, body, start);
  } catch (...) {
    spdlog::error("toast failed: {}", crash::describe(std::current_exception()));
    return false;
  }
}

}  // namespace quenlow::notify
