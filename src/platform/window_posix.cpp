// No native app window off Windows: the app opens in a browser instead.
#include <stdexcept>

#include "platform/window.h"

namespace quenlow::platform {

// There is no screen query here; callers get a fixed full-HD area at the origin, the size the
// Windows version also falls back to.
Rect virtual_desktop() { return Rect{0, 0, 1920, 1080}; }

double monitor_scale(const std::optional<Rect>&) { return 1.0; }

std::optional<WindowId> find_process_window(Pid, const std::string&) { return std::nullopt; }

void bring_to_front(WindowId) {}

bool post_close(WindowId) { return false; }

// The wait isn't used: end_process runs at once and its result is passed on.
bool wait_or_end_process(Pid pid, std::chrono::milliseconds) { return end_process(pid); }

bool set_app_user_model_id(const std::string&) { return false; }

bool native_app_window_supported() { return false; }

std::optional<std::string> webview_unavailable_reason() {
  return std::string("there is no native app window on this system");
}

// Throws whatever the spec holds, so callers check native_app_window_supported first.
int run_app_window(const AppWindowSpec&) {
  throw std::runtime_error("there is no native app window on this system");
}

}  // namespace quenlow::platform
