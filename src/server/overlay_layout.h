// Where the in-game overlay's widgets go: a spot is a point given as fractions of the game's drawing area
// plus the edge the widget hangs from, so a widget follows the game when it moves or changes size and
// grows away from that edge. Pure functions, shared by the overlay host and its tests.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace quenlow::overlay {

// Screen pixels: left, top, right, bottom.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// x, y in 0..1 of the area; ax "l", "c" or "r"; ay "t" or "b".
struct Spot {
  double x = 0, y = 0;
  char ax = 'l', ay = 't';
  bool operator==(const Spot&) const = default;
};

// Creation order of the widget windows.
inline constexpr std::array<std::string_view, 5> WIDGETS = {"fleet", "timers", "alerts", "mission", "app"};
// The widgets the player can switch off.
inline constexpr std::array<std::string_view, 3> TOGGLEABLE = {"timers", "alerts", "mission"};

// Where a placed widget sits until the player drags it; nothing for the app panel.
std::optional<Spot> default_spot(std::string_view widget);
// The content size a widget starts with, in logical pixels at 96 dpi.
Size start_size(std::string_view widget);

// A stored spot (one member of overlay_layout), cleaned; nothing when it isn't a valid spot.
std::optional<Spot> spot_from_json(const Json& value);
Json spot_to_json(const Spot& spot);

// The valid spots of the placed widgets in an overlay_layout value.
std::map<std::string, Spot> layout_from_json(const Json& layout);
Json layout_to_json(const std::map<std::string, Spot>& layout);

// A widget's spot: the player's, else its default.
Spot spot_of(std::string_view widget, const std::map<std::string, Spot>& layout);

// Top-left corner of a widget of `size` hung at `spot` inside `area`, kept inside the area (a widget larger
// than the area sticks to its left or top edge), rounded to whole pixels (halves to even).
Point place(const Spot& spot, Size size, const Rect& area);

// The spot a widget dropped at `rect` hangs from: the centre within 8% of the width from the middle line,
// else the nearer side's edge; the bottom edge when its centre is in the lower half.
Spot spec_from_rect(const Rect& rect, const Rect& area);

// Physical pixels of a logical size at a dpi scale (1.0 = 96 dpi), at least 1 × 1.
Size phys(Size logical, double scale);

// The app panel: 86% of the game's height, centred vertically, 8 pixels beside the fleet button on the side
// facing the game's middle. `fleet` is the fleet button's window (nothing: a zero-size one at the area's
// top-right corner).
Rect app_panel(const Rect& area, double scale, bool wide, const std::optional<Rect>& fleet);

// Whether a widget should be on screen, when the overlay as a whole is.
bool widget_on(std::string_view widget, bool app_open, const Json& overlay_widgets, bool empty);

// Whether the overlay as a whole is on screen: a game window, not hidden with the hotkey, not minimised, and
// the game or one of the widgets in front.
bool overlay_visible(bool game_found, bool shown, bool minimised, bool in_front);

// A content size reported by a widget page, in whole logical pixels (1–1200 wide, 1–1400 high); `empty` is
// set when the page reported a height of 1 or less.
struct ContentSize {
  Size size;
  bool empty = false;
};
std::optional<ContentSize> content_size(const Json& width, const Json& height);

// The acrylic tint's alpha for an overlay_opacity preference: 8 at 40, 52 at 70, 96 at 100.
int glass_tint(const Json& opacity);

}  // namespace quenlow::overlay
