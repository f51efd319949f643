#include <gtest/gtest.h>

#include "server/overlay_layout.h"

namespace quenlow {
namespace {

using overlay::Point;
using overlay::Rect;
using overlay::Size;
using overlay::Spot;

Json j(const char* text) { return json::parse(text); }

TEST(OverlayLayout, PlaceTable) {
  const Rect hd{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    Spot spot;
    Size size;
    Rect area;
    Point want;
  } cases[] = {
      {"centred near the top", {0.5, 0.1, 'c', 't'}, {360, 40}, hd, {780, 108}},
      {"right edge at 99.5% of the width", {0.995, 0.5, 'r', 't'}, {100, 50}, {0, 0, 1000, 500}, {895, 250}},
      {"left edge", {0.01, 0.17, 'l', 't'}, {270, 96}, {0, 0, 1000, 1000}, {10, 170}},
      {"bottom edge on the area's bottom", {0.2, 1.0, 'l', 'b'}, {100, 60}, {0, 0, 1000, 500}, {200, 440}},
      {"bottom edge above the middle", {0.2, 0.5, 'l', 'b'}, {100, 60}, {0, 0, 1000, 500}, {200, 190}},
      // The game moved: the same spot moves with it.
      {"moved game", {0.5, 0.1, 'c', 't'}, {360, 40}, {300, 200, 2220, 1280}, {1080, 308}},
      // The game got smaller: the widget keeps its fraction.
      {"smaller game", {0.5, 0.1, 'c', 't'}, {360, 40}, {0, 0, 960, 540}, {300, 54}},
      // Clamped inside the game.
      {"past the right edge", {1.0, 0.0, 'l', 't'}, {100, 50}, {0, 0, 1000, 500}, {900, 0}},
      {"past the bottom edge", {0.0, 1.0, 'l', 't'}, {100, 50}, {0, 0, 1000, 500}, {0, 450}},
      {"past the left edge", {0.0, 0.0, 'r', 't'}, {100, 50}, {50, 0, 1000, 500}, {50, 0}},
      {"wider and taller than the game", {0.9, 0.9, 'r', 'b'}, {1200, 800}, {10, 20, 1010, 520}, {10, 20}},
      // Halves go to the even neighbour.
      {"half down to even", {0.5, 0.0, 'c', 't'}, {5, 5}, {0, 0, 10, 10}, {2, 0}},   // 2.5 -> 2
      {"half up to even", {0.5, 0.0, 'c', 't'}, {3, 3}, {0, 0, 10, 10}, {4, 0}},     // 3.5 -> 4
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::place(c.spot, c.size, c.area), c.want) << c.what;
}

// A widget grows away from the edge it hangs from: its anchored edge stays where it was.
TEST(OverlayLayout, GrowsAwayFromItsEdge) {
  const Rect area{100, 100, 1100, 700};
  struct Case {
    Spot spot;
    bool keep_right, keep_bottom;
  } cases[] = {
      {{0.9, 0.8, 'r', 'b'}, true, true},
      {{0.1, 0.1, 'l', 't'}, false, false},
      {{0.5, 0.1, 'c', 't'}, false, false},
  };
  for (const auto& c : cases) {
    const Point small = overlay::place(c.spot, {100, 50}, area);
    const Point big = overlay::place(c.spot, {200, 150}, area);
    if (c.keep_right) EXPECT_EQ(small.x + 100, big.x + 200);
    else if (c.spot.ax == 'c') EXPECT_EQ(small.x + 50, big.x + 100);
    else EXPECT_EQ(small.x, big.x);
    if (c.keep_bottom) EXPECT_EQ(small.y + 50, big.y + 150);
    else EXPECT_EQ(small.y, big.y);
  }
}

TEST(OverlayLayout, SpotFromDroppedRect) {
  const Rect area{0, 0, 1000, 500};
  struct Case {
    const char* what;
    Rect rect;
    Spot want;
  } cases[] = {
      {"centre 5% right of the middle", {500, 100, 600, 150}, {0.55, 0.2, 'c', 't'}},
      {"centre 10% right of the middle: right edge", {550, 100, 650, 150}, {0.65, 0.2, 'r', 't'}},
      {"left half: left edge", {100, 100, 200, 150}, {0.1, 0.2, 'l', 't'}},
      {"lower half: bottom edge", {100, 300, 200, 400}, {0.1, 0.8, 'l', 'b'}},
      {"outside the game: clamped", {-300, -100, -200, -50}, {0.0, 0.0, 'l', 't'}},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::spec_from_rect(c.rect, area), c.want) << c.what;
  // In a moved game the fractions are measured from the drawing area's corner.
  EXPECT_EQ(overlay::spec_from_rect({1100, 600, 1200, 700}, {1000, 500, 2000, 1000}), (Spot{0.1, 0.2, 'l', 't'}));
  // Fractions keep 4 decimals.
  EXPECT_EQ(overlay::spec_from_rect({1, 0, 2, 1}, {0, 0, 3000, 500}), (Spot{0.0003, 0.0, 'l', 't'}));
  // A zero-size area doesn't divide by zero.
  EXPECT_EQ(overlay::spec_from_rect({0, 0, 10, 10}, {0, 0, 0, 0}), (Spot{1, 1, 'r', 'b'}));
}

// Dropping a widget and placing it again puts it back where it was dropped, also after the game moved.
TEST(OverlayLayout, DropThenPlaceRoundTrip) {
  const Rect area{0, 0, 1600, 900};
  const Rect drops[] = {{40, 30, 310, 126}, {1200, 700, 1530, 790}, {740, 50, 860, 90}, {1300, 100, 1352, 152}};
  for (const Rect& r : drops) {
    const Spot spot = overlay::spec_from_rect(r, area);
    const Size size{r.width(), r.height()};
    const Point p = overlay::place(spot, size, area);
    EXPECT_NEAR(p.x, r.left, 1) << r.left;
    EXPECT_NEAR(p.y, r.top, 1) << r.top;
    const Point moved = overlay::place(spot, size, {500, 400, 2100, 1300});
    EXPECT_NEAR(moved.x, r.left + 500, 1);
    EXPECT_NEAR(moved.y, r.top + 400, 1);
  }
}

TEST(OverlayLayout, DpiScaling) {
  EXPECT_EQ(overlay::phys({270, 96}, 1.0), (Size{270, 96}));
  EXPECT_EQ(overlay::phys({270, 96}, 1.25), (Size{338, 120}));  // ceiling
  EXPECT_EQ(overlay::phys({360, 1}, 1.5), (Size{540, 2}));
  EXPECT_EQ(overlay::phys({0, 0}, 2.0), (Size{1, 1}));
  // On a 150% screen the physical widget still hangs from its right edge at the same spot.
  const Spot spot{0.995, 0.5, 'r', 't'};
  const Rect area{0, 0, 2000, 1000};
  const Point at1 = overlay::place(spot, overlay::phys({330, 90}, 1.0), area);
  const Point at15 = overlay::place(spot, overlay::phys({330, 90}, 1.5), area);
  EXPECT_EQ(at1.x + 330, at15.x + 495);
  EXPECT_EQ(at1.y, at15.y);
}

TEST(OverlayLayout, AppPanel) {
  const Rect area{0, 0, 1920, 1000};
  // Fleet button on the right, wide form: min(1100, max(420, 1152)) wide, 8 pixels left of the button.
  Rect r = overlay::app_panel(area, 1.0, true, Rect{1858, 400, 1910, 452});
  EXPECT_EQ(r, (Rect{1858 - 8 - 1100, 70, 1858 - 8, 930}));
  // Narrow form beside a button on the left half.
  r = overlay::app_panel(area, 1.0, false, Rect{10, 400, 62, 452});
  EXPECT_EQ(r, (Rect{70, 70, 510, 930}));
  // No button yet: beside the area's top-right corner.
  r = overlay::app_panel(area, 2.0, false, std::nullopt);
  EXPECT_EQ(r, (Rect{1920 - 880 - 8, 70, 1920 - 8, 930}));
  // A small game: the panel stays inside it.
  r = overlay::app_panel({100, 100, 600, 400}, 1.0, true, Rect{540, 200, 592, 252});
  EXPECT_EQ(r, (Rect{112, 121, 532, 379}));
  // Wider than the game: it sticks to the game's left edge.
  r = overlay::app_panel({100, 100, 500, 400}, 1.0, false, Rect{100, 200, 152, 252});
  EXPECT_EQ(r.left, 100);
}

TEST(OverlayLayout, LayoutFromPrefs) {
  const auto layout = overlay::layout_from_json(
      j(R"({"fleet":{"x":0.5,"y":0.5,"ax":"c","ay":"b"},"app":{"x":0,"y":0},"mission":{"x":"a","y":0}})"));
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout.at("fleet"), (Spot{0.5, 0.5, 'c', 'b'}));
  EXPECT_EQ(overlay::spot_of("fleet", layout), (Spot{0.5, 0.5, 'c', 'b'}));
  EXPECT_EQ(overlay::spot_of("mission", layout), (Spot{0.995, 0.5, 'r', 't'}));
  EXPECT_EQ(overlay::layout_to_json(layout), j(R"({"fleet":{"x":0.5,"y":0.5,"ax":"c","ay":"b"}})"));
  EXPECT_TRUE(overlay::layout_from_json(j("[1]")).empty());
}

TEST(OverlayLayout, WhatShows) {
  const Json all_on = j(R"({"timers":true,"alerts":true,"mission":true})");
  const Json no_mission = j(R"({"timers":true,"alerts":true,"mission":false})");
  struct Case {
    const char* widget;
    bool app_open;
    Json widgets;
    bool empty;
    bool want;
  } cases[] = {
      {"mission", false, no_mission, false, false},
      {"mission", false, all_on, false, true},
      {"fleet", false, j(R"({"fleet":false})"), false, true},  // not switchable
      {"alerts", false, all_on, true, false},                  // nothing to show yet
      {"alerts", false, all_on, false, true},
      {"timers", false, j(R"({"timers":0})"), false, true},    // only exactly false switches off
      {"app", true, all_on, true, true},
      {"app", false, all_on, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(overlay::widget_on(c.widget, c.app_open, c.widgets, c.empty), c.want) << c.widget;

  struct Front {
    bool game, shown, minimised, in_front, want;
  } fronts[] = {
      {true, true, false, true, true},
      {false, true, false, true, false},  // no game window
      {true, false, false, true, false},  // hidden with the hotkey
      {true, true, true, true, false},    // game minimised
      {true, true, false, false, false},  // another application in front
  };
  for (const auto& f : fronts)
    EXPECT_EQ(overlay::overlay_visible(f.game, f.shown, f.minimised, f.in_front), f.want)
        << f.game << f.shown << f.minimised << f.in_front;
}

TEST(OverlayLayout, ContentSizeAndGlass) {
  EXPECT_FALSE(overlay::content_size("100", 20));
  EXPECT_FALSE(overlay::content_size(100, nullptr));
  auto s = overlay::content_size(5000, 5000);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size, (Size{1200, 1400}));
  EXPECT_FALSE(s->empty);
  s = overlay::content_size(360.2, 1);
  EXPECT_EQ(s->size, (Size{361, 1}));
  EXPECT_TRUE(s->empty);
  EXPECT_TRUE(overlay::content_size(0, 0)->empty);

  struct Case {
    Json opacity;
    int tint;
  } cases[] = {{40, 8}, {70, 52}, {100, 96}, {0, 52}, {nullptr, 52}, {10, 8}, {250, 96}, {"x", 52}};
  for (const auto& c : cases) EXPECT_EQ(overlay::glass_tint(c.opacity), c.tint) << c.opacity.dump();
}

}  // namespace
}  // namespace quenlow
