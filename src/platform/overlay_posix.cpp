// No in-game overlay outside Windows: nothing is found and nothing is created.
#include "platform/overlay.h"

namespace quenlow::platform::overlay {

bool supported() { return false; }
bool under_wine() { return false; }
bool webview_available() { return false; }
// Nothing is launched, so a caller gets no process id to watch.
std::optional<std::int64_t> start_host(const std::filesystem::path&, const std::vector<std::string>&) {
  return std::nullopt;
}
Window find_game(const std::string&) { return 0; }
std::optional<Box> window_rect(Window) { return std::nullopt; }
std::optional<Box> client_rect(Window) { return std::nullopt; }
bool minimised(Window) { return false; }
bool visible(Window) { return false; }
Window foreground() { return 0; }
// A window counts as its own root owner, as on Windows when it has none.
Window root_owner(Window w) { return w; }
int window_dpi(Window) { return 96; }
void make_dpi_aware() {}
bool use_webview(const std::filesystem::path&) { return false; }
// The events are dropped uncalled, and the 0 returned may be passed to the functions below, which
// ignore it.
Window create_widget(const std::string&, const std::string&, const std::string&, const Box&, bool, WidgetEvents) {
  return 0;
}
void style_widget(Window, bool, int) {}
void set_glass(Window, int) {}
void place_widget(Window, const std::optional<Box>&) {}
void show_widget(Window, bool) {}
void set_widget_label(Window, const std::string&) {}
// Returns at once instead of blocking until quit_windows.
void run_windows() {}
void quit_windows() {}
std::pair<int, int> cursor() { return {0, 0}; }
bool left_button_down() { return false; }
// Gives the same answer as a key held by another program; neither callback runs.
bool hotkey_loop(const std::function<void()>&, const std::function<void()>&) { return false; }
void give_keyboard_to(Window) {}

}  // namespace quenlow::platform::overlay
