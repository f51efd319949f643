// The in-game overlay's view of the desktop: finding the game's window, and the host process's widget
// windows that sit on it. Windows only; elsewhere `supported()` is false, nothing is ever found and
// nothing is created.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlow::platform::overlay {

// A native top-level window; 0 is none.
using Window = std::uintptr_t;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Box&) const = default;
};

bool supported();

// True when this process runs under Wine (where the web view runtime can't paint).
bool under_wine();

// Whether the web view runtime the widget pages need can be loaded.
bool webview_available();

// Starts the overlay host (no console window, no inherited handles); its process id, or nothing.
std::optional<std::int64_t> start_host(const std::filesystem::path& program, const std::vector<std::string>& args);

// Among the visible top-level windows whose process executable's file name, lower-cased, equals
// `exe_lower`, the one with the largest outer area (a later one wins only when strictly larger); 0 if none.
Window find_game(const std::string& exe_lower);

// The whole window on screen; nothing when the window is gone.
std::optional<Box> window_rect(Window w);
// The window's drawing area on screen, without title bar and borders.
std::optional<Box> client_rect(Window w);
bool minimised(Window w);
bool visible(Window w);
// The window in front, or 0; and a window's root owner (itself when it has no owner).
Window foreground();
Window root_owner(Window w);

// Dots per inch of the screen a window is on; 96 when unknown.
int window_dpi(Window w);

// --- The host's widget windows ---------------------------------------------------------------------

// Makes the process per-monitor dpi aware (version 2); failure is ignored.
void make_dpi_aware();

struct WidgetEvents {
  // The left button went down on the window's header (the fallback drawing has no page to ask).
  std::function<void()> header_pressed;
  // A message the page posted (JSON text); the answer (JSON text) is posted back to the page. Called on a
  // thread of its own, so a long call (a drag) doesn't hold up the window.
  std::function<std::string(const std::string&)> page_message;
};

// Shows pages in the widget windows through the WebView2 runtime, with its storage in `profile_dir`.
// False when there is no runtime, or under Wine (where it can't paint): the windows then draw their label.
// Call on the windows' thread before creating them.
bool use_webview(const std::filesystem::path& profile_dir);

// A frameless window titled `title` at `box`, always on top, with no taskbar button; `activates` false
// keeps the keyboard with the window in front when it is clicked. `url` is shown when the web view is in use,
// else `label` is drawn. Must be called on the thread that runs `run_windows`.
Window create_widget(const std::string& title, const std::string& label, const std::string& url, const Box& box,
                     bool activates, WidgetEvents events);
// The tool-window, top-most and (unless `activates`) no-activate styles, dark rounded corners, and the
// acrylic glass at `tint` (alpha 0–255 of the dark navy behind the page).
void style_widget(Window w, bool activates, int tint);
void set_glass(Window w, int tint);
// Moves and sizes the window (or, with `box` empty, only re-asserts it as top-most), without activating
// it and without waiting for it.
void place_widget(Window w, const std::optional<Box>& box);
void show_widget(Window w, bool show);
// Replaces the text drawn in a window without a page.
void set_widget_label(Window w, const std::string& label);

// Runs the window message loop of the calling thread until `quit_windows`.
void run_windows();
void quit_windows();

// The mouse: the cursor on screen and whether the left button is down.
std::pair<int, int> cursor();
bool left_button_down();

// Registers Ctrl+Shift+O for the calling thread, calls `registered`, then runs the thread's message loop,
// calling `pressed` on each press. Answers false at once when another program holds the key.
bool hotkey_loop(const std::function<void()>& registered, const std::function<void()>& pressed);

// Gives the keyboard back to `game`: a tap of Alt (Windows lets a process move the foreground only after
// an input event), then the game in front.
void give_keyboard_to(Window game);

}  // namespace quenlow::platform::overlay
