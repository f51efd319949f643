/*
 * Turns widget positions between three forms: JSON from the preferences, a Spot of fractions and
 * edges, and pixels in the game's area. layout_from_json() reads the stored spots, spot_of() picks
 * the stored or the default one, and place() gives the corner for a widget's size; after a drag
 * spec_from_rect() goes the other way. The remaining functions work out panel and content sizes,
 * visibility and the tint. No state is kept here between calls.
 */
#include "server/overlay_layout.h"

#include <algorithm>
#include <cmath>

#include "base/prefs.h"

namespace quenlow::overlay {

namespace {

int whole(double v) { return static_cast<int>(std::nearbyint(v)); }  // halves go to the even neighbour

}  // namespace

std::optional<Spot> default_spot(std::string_view widget) {
  if (widget == "fleet") return Spot{0.995, 0.4, 'r', 't'};
  if (widget == "timers") return Spot{0.01, 0.17, 'l', 't'};
  if (widget == "alerts") return Spot{0.5, 0.1, 'c', 't'};
  if (widget == "mission") return Spot{0.995, 0.5, 'r', 't'};
  return std::nullopt;
}

Size start_size(std::string_view widget) {
  if (widget == "fleet") return {52, 52};
  if (widget == "timers") return {270, 96};
  // One pixel high is the height that content_size() reports as empty.
  if (widget == "alerts") return {360, 1};
  if (widget == "mission") return {330, 90};
  // Meant for "app", which app_panel() asks for; an unknown name gets it too.
  return {440, 600};
}

std::optional<Spot> spot_from_json(const Json& value) {
  // overlay_spec() alone decides what is valid. The members are read below without another check,
  // so it must give numbers for x and y and non-empty text for ax and ay.
  const auto clean = prefs::overlay_spec(value);
  if (!clean) return std::nullopt;
  return Spot{(*clean)["x"].get<double>(), (*clean)["y"].get<double>(),
              (*clean)["ax"].get<std::string>()[0], (*clean)["ay"].get<std::string>()[0]};
}

Json spot_to_json(const Spot& spot) {
  return Json{{"x", spot.x}, {"y", spot.y}, {"ax", std::string(1, spot.ax)}, {"ay", std::string(1, spot.ay)}};
}

std::map<std::string, Spot> layout_from_json(const Json& layout) {
  std::map<std::string, Spot> out;
  if (!layout.is_object()) return out;
  // Goes by the known names, so other members are ignored. One bad spot drops only that widget,
  // which then gets its default from spot_of().
  for (std::string_view name : prefs::OVERLAY_PLACED) {
    auto it = layout.find(std::string(name));
    if (it == layout.end()) continue;
    if (auto spot = spot_from_json(*it)) out.emplace(std::string(name), *spot);
  }
  return out;
}

Json layout_to_json(const std::map<std::string, Spot>& layout) {
  Json out = Json::object();
  for (const auto& [name, spot] : layout) out[name] = spot_to_json(spot);
  return out;
}

Spot spot_of(std::string_view widget, const std::map<std::string, Spot>& layout) {
  auto it = layout.find(std::string(widget));
  if (it != layout.end()) return it->second;
  // A name with neither a stored nor a default spot lands in the area's top-left corner.
  return default_spot(widget).value_or(Spot{});
}

Point place(const Spot& spot, Size size, const Rect& area) {
  const double w = size.w, h = size.h;
  // The distance from the widget's left edge to the point it hangs from. In a 1920 × 1080 area at
  // 0, 0 the 52-pixel fleet button at 0.995, 0.4 hangs by its right edge: 1910.4 - 52 gives left
  // 1858, and top is 432.
  const double offset = spot.ax == 'c' ? w / 2 : spot.ax == 'r' ? w : 0;
  double left = area.left + spot.x * (area.right - area.left) - offset;
  double top = area.top + spot.y * (area.bottom - area.top) - (spot.ay == 'b' ? h : 0);
  // max after min: a widget larger than the area keeps its left or top edge on the area's.
  left = std::max<double>(area.left, std::min<double>(area.right - w, left));
  top = std::max<double>(area.top, std::min<double>(area.bottom - h, top));
  return {whole(left), whole(top)};
}

Spot spec_from_rect(const Rect& r, const Rect& area) {
  // At least 1, so an area without width or height doesn't cause a division by zero.
  const double cw = std::max(1, area.right - area.left);
  const double ch = std::max(1, area.bottom - area.top);
  const double cx = (r.left + r.right) / 2.0 - area.left;
  Json spot = Json::object();
  // In an area 1000 wide, a widget from 400 to 560 has its centre at 480, within 80 of the middle,
  // and gets "c" with x 0.48, not 0.5. One from 100 to 300 gets "l" with 0.1, one from 700 to 900
  // "r" with 0.9.
  if (std::abs(cx - cw / 2) < 0.08 * cw) {
    spot["ax"] = "c";
    spot["x"] = cx / cw;
  } else if (cx > cw / 2) {
    spot["ax"] = "r";
    spot["x"] = (r.right - area.left) / cw;
  } else {
    spot["ax"] = "l";
    spot["x"] = (r.left - area.left) / cw;
  }
  if ((r.top + r.bottom) / 2.0 - area.top > ch / 2) {
    spot["ay"] = "b";
    spot["y"] = (r.bottom - area.top) / ch;
  } else {
    spot["ay"] = "t";
    spot["y"] = (r.top - area.top) / ch;
  }
  return *spot_from_json(spot);
}

Size phys(Size logical, double scale) {
  // Rounded up so the content isn't cut off: 270 at scale 1.25 is 337.5 and becomes 338.
  return {std::max(1, static_cast<int>(std::ceil(logical.w * scale))),
          std::max(1, static_cast<int>(std::ceil(logical.h * scale)))};
}

Rect app_panel(const Rect& area, double scale, bool wide, const std::optional<Rect>& fleet) {
  const int ch = area.bottom - area.top;
  const int height = static_cast<int>(0.86 * ch);
  int width = phys(start_size("app"), scale).w;
  if (wide)
    width = static_cast<int>(std::min(1100 * scale, std::max(420 * scale, 0.6 * (area.right - area.left))));
  const Rect button = fleet.value_or(Rect{area.right, area.top, area.right, area.top});
  const double button_centre = (button.left + button.right) / 2.0;
  const double area_centre = (area.left + area.right) / 2.0;
  // Without a fleet button in a 1920-pixel area at scale 1, the 440-pixel panel starts at 1920 -
  // 440 - 8 = 1472.
  int left = button_centre > area_centre ? button.left - width - 8 : button.right + 8;
  left = std::max(area.left, std::min(area.right - width, left));
  // Rounded down, also for a negative difference.
  const int top = area.top + static_cast<int>(std::floor((ch - height) / 2.0));
  return {left, top, left + width, top + height};
}

bool widget_on(std::string_view widget, bool app_open, const Json& overlay_widgets, bool empty) {
  if (widget == "app") return app_open;
  // "fleet" isn't in the list, so a false stored for it has no effect. A missing or non-boolean
  // member leaves a widget on.
  if (std::find(TOGGLEABLE.begin(), TOGGLEABLE.end(), widget) != TOGGLEABLE.end() && overlay_widgets.is_object()) {
    auto it = overlay_widgets.find(std::string(widget));
    if (it != overlay_widgets.end() && it->is_boolean() && !it->get<bool>()) return false;
  }
  return !empty;
}

bool overlay_visible(bool game_found, bool shown, bool minimised, bool in_front) {
  return game_found && shown && !minimised && in_front;
}

std::optional<ContentSize> content_size(const Json& width, const Json& height) {
  if (!width.is_number() || !height.is_number()) return std::nullopt;
  const double w = width.get<double>(), h = height.get<double>();
  // std::clamp passes a NaN through, and converting that to int is undefined.
  if (!std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  auto fit = [](double v, double hi) { return static_cast<int>(std::clamp(std::ceil(v), 1.0, hi)); };
  // Emptiness is judged on the reported height, before rounding: 0.4 gives 1 and empty, 1.2 gives
  // 2 and not empty.
  return ContentSize{{fit(w, 1200), fit(h, 1400)}, h <= 1};
}

int glass_tint(const Json& opacity) {
  double op = opacity.is_number() ? opacity.get<double>() : 0;
  // Zero counts as not set and becomes 70 instead of being raised to 40. An opacity of 55 gives 8
  // + 0.25 * 88 = 30.
  if (op == 0) op = 70;
  op = std::clamp(op, 40.0, 100.0);
  return static_cast<int>(8 + (op - 40) / 60 * 88);
}

}  // namespace quenlow::overlay
