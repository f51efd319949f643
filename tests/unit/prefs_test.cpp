/*
 * Checks the rules that decide which preferences are accepted, and how they are read from and
 * written to the settings file. Most tests pass JSON straight to the cleaning functions, which
 * either return a normalised value or refuse it. The later tests go through the file under a
 * ScopedDataDir, where get fills gaps from DEFAULTS and save stores only what cleaning kept. Keys
 * in that file that are not preferences must survive a save, because the app shares the file.
 */
#include <gtest/gtest.h>

#include "base/prefs.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using testing::ScopedDataDir;
using testing::TempDir;

// Writing cases as JSON text keeps true, 1 and "true" apart, which many of the rules depend on.
Json j(const char* text) { return json::parse(text); }

TEST(Prefs, DefaultsInOrder) {
  std::vector<std::string> keys;
  // The order is part of the check, so the JSON type must keep insertion order. Sorted keys would
  // put "alert_alliance" before "alerts".
  for (auto& [key, value] : prefs::DEFAULTS().items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "alerts", "alert_timer", "alert_faction", "alert_artifact", "alert_boost", "alert_alliance",
                      "alert_promo", "alert_mod", "alliance_events", "overlay_enabled", "overlay_opacity",
                      "overlay_layout", "overlay_widgets", "overlay_lock", "hud_phone", "archive_levels",
                      "syndicate_level", "promo_codes", "refit_focus", "choice_warnings", "show_art", "start_tab",
                      "theme", "logo"}));
  EXPECT_EQ(prefs::DEFAULTS()["overlay_widgets"], j(R"({"timers":true,"alerts":true,"mission":true})"));
  // Anything that is not an object, null included, counts as nothing stored and yields the full
  // defaults.
  EXPECT_EQ(prefs::merged(nullptr), prefs::DEFAULTS());
  EXPECT_EQ(prefs::merged(j("[1,2]")), prefs::DEFAULTS());
}

// Each case: one proposed key/value and what clean keeps of it (null: dropped).
TEST(Prefs, CleanRules) {
  // The JSON type decides before the value does: 70.0 is dropped for opacity although it equals
  // 70, and true is not taken as 1. The largest unsigned 64-bit number is there to catch a
  // conversion that wraps around to a negative or small value.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // true/false means a JSON boolean only.
      {R"({"alerts":false})", R"({"alerts":false})"},
      {R"({"alert_timer":1})", "{}"},
      {R"({"hud_phone":"true"})", "{}"},
      {R"({"overlay_lock":null})", "{}"},
      // Whole numbers in range, never booleans or fractions.
      {R"({"overlay_opacity":40})", R"({"overlay_opacity":40})"},
      {R"({"overlay_opacity":100})", R"({"overlay_opacity":100})"},
      {R"({"overlay_opacity":39})", "{}"},
      {R"({"overlay_opacity":101})", "{}"},
      {R"({"overlay_opacity":70.5})", "{}"},
      {R"({"overlay_opacity":70.0})", "{}"},
      {R"({"overlay_opacity":true})", "{}"},
      {R"({"overlay_opacity":"70"})", "{}"},
      {R"({"syndicate_level":0})", R"({"syndicate_level":0})"},
      {R"({"syndicate_level":-1})", "{}"},
      {R"({"syndicate_level":18446744073709551615})", "{}"},
      // Texts from fixed lists.
      {R"({"start_tab":"last"})", R"({"start_tab":"last"})"},
      {R"({"start_tab":"builds"})", R"({"start_tab":"builds"})"},
      {R"({"start_tab":"Missions"})", "{}"},
      {R"({"refit_focus":""})", R"({"refit_focus":""})"},
      {R"({"refit_focus":"hazards"})", R"({"refit_focus":"hazards"})"},
      {R"({"refit_focus":"speed"})", "{}"},
      {R"({"logo":null})", R"({"logo":null})"},
      {R"({"logo":"seal"})", R"({"logo":"seal"})"},
      {R"({"logo":"star"})", "{}"},
      // Theme: exactly three colours, in lower case.
      {R"({"theme":null})", R"({"theme":null})"},
      {R"({"theme":{"c1":"#AABBCC","c2":"#00ff00","c3":"#123abc","c4":"#000000"}})",
       R"({"theme":{"c1":"#aabbcc","c2":"#00ff00","c3":"#123abc"}})"},
      {R"({"theme":{"c1":"#aabbcc","c2":"#00ff00"}})", "{}"},
      {R"({"theme":{"c1":"#aabbc","c2":"#00ff00","c3":"#123abc"}})", "{}"},
      {R"({"theme":{"c1":"#aabbcc\n","c2":"#00ff00","c3":"#123abc"}})", "{}"},
      {R"({"theme":"dark"})", "{}"},
      // Layout: placed widgets only, spots cleaned, at most 8 members.
      {R"({"overlay_layout":{"fleet":{"x":1.5,"y":"0.25","ax":"z"}}})",
       R"({"overlay_layout":{"fleet":{"x":1,"y":0.25,"ax":"l","ay":"t"}}})"},
      {R"({"overlay_layout":{"timers":{"x":0.123456,"y":-3,"ax":"r","ay":"b"},"hud":{"x":0,"y":0},"mission":{"x":"a","y":0}}})",
       R"({"overlay_layout":{"timers":{"x":0.1235,"y":0,"ax":"r","ay":"b"}}})"},
      {R"({"overlay_layout":{"alerts":{"x":true,"y":false}}})",
       R"({"overlay_layout":{"alerts":{"x":1,"y":0,"ax":"l","ay":"t"}}})"},
      {R"({"overlay_layout":{}})", R"({"overlay_layout":{}})"},
      {R"({"overlay_layout":{"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"fleet":{"x":0,"y":0}}})", "{}"},
      {R"({"overlay_layout":[]})", "{}"},
      // Widgets: all members true/false; exactly the three, true when absent.
      {R"({"overlay_widgets":{"mission":false}})",
       R"({"overlay_widgets":{"timers":true,"alerts":true,"mission":false}})"},
      {R"({"overlay_widgets":{"mission":false,"other":true}})",
       R"({"overlay_widgets":{"timers":true,"alerts":true,"mission":false}})"},
      {R"({"overlay_widgets":{"timers":"no"}})", "{}"},
      {R"({"overlay_widgets":{"other":1}})", "{}"},
      // Archive levels: digit keys, 0..100, level 0 left out; any bad member drops the whole value.
      {R"({"archive_levels":{"11":0,"12":3}})", R"({"archive_levels":{"12":3}})"},
      {R"({"archive_levels":{"12a":3}})", "{}"},
      {R"({"archive_levels":{"12":101}})", "{}"},
      {R"({"archive_levels":{"12":true}})", "{}"},
      {R"({"archive_levels":{"":3}})", "{}"},
      // Unknown keys are dropped.
      {R"({"window":{"x":1},"colour":"red"})", "{}"},
  };
  // In the second layout case timers is kept with x 0.123456 rounded to 0.1235 and y -3 raised to
  // 0. There hud goes because it is not a placed widget, and mission because its x is not a
  // number. Bad spots are thus removed one by one, while nine members drop the whole layout, even
  // with a good fleet among them.
  for (const auto& c : cases) EXPECT_EQ(prefs::clean(j(c.in)), j(c.out)) << c.in;
  EXPECT_EQ(prefs::clean(nullptr), Json::object());
}

// Opacity 5 is below the minimum of 40 and "nope" is unknown, yet the other two keys are kept.
// They stay in the order proposed, not the order of DEFAULTS, where "alerts" comes first;
// comparing text makes that order count.
TEST(Prefs, CleanKeepsProposedOrderAndSkipsOnlyBadKeys) {
  auto out = prefs::clean(j(R"({"show_art":false,"overlay_opacity":5,"alerts":false,"nope":1})"));
  EXPECT_EQ(json::compact(out), R"({"show_art":false,"alerts":false})");
}

// Each limit is tried one above and exactly at it: 500 levels, 60 codes and 30 events. Too many
// entries refuse the whole value; nothing is cut down to fit.
TEST(Prefs, LargeObjectsAndListsAreBounded) {
  Json levels = Json::object();
  for (int i = 1; i <= 501; ++i) levels[std::to_string(i)] = 1;
  EXPECT_TRUE(prefs::clean(Json{{"archive_levels", levels}}).empty());
  levels.erase("501");
  EXPECT_EQ(prefs::clean(Json{{"archive_levels", levels}})["archive_levels"].size(), 500u);

  Json codes = Json::array();
  // The codes are numbered because a repeated code would be refused for that reason and hide the
  // size limit.
  for (int i = 0; i < 61; ++i) codes.push_back(Json{{"code", "CODE" + std::to_string(i)}});
  EXPECT_FALSE(prefs::clean_codes(codes));
  codes.erase(60);
  EXPECT_TRUE(prefs::clean_codes(codes));

  Json events = Json::array();
  // Identical events are fine here, as events have no rule against repeats.
  for (int i = 0; i < 31; ++i) events.push_back(Json{{"name", "e"}, {"day", 1}, {"time", "10:00"}});
  EXPECT_FALSE(prefs::clean_events(events));
  events.erase(30);
  EXPECT_TRUE(prefs::clean_events(events));
}

TEST(Prefs, PromoCodes) {
  // Trimmed, upper-cased, note cut to 120 characters (not bytes), redeemed only when exactly true.
  const std::string long_note = std::string(119, 'n') + "\xc3\xa9\xc3\xa9";
  // The note is 119 letters and two accented ones, 121 characters in 123 bytes. The cut leaves 120
  // characters in 121 bytes; cutting at 120 bytes would split the last character and leave broken
  // UTF-8. A redeemed of 1 is not true, so it becomes false.
  auto out = prefs::clean_codes(Json::array({Json{{"code", "  abc123 "}, {"note", long_note}, {"redeemed", 1}},
                                             Json{{"code", "XYZ"}, {"expires", "2026-12-31"}, {"redeemed", true}}}));
  ASSERT_TRUE(out);
  // Each entry comes out with all four fields, the absent ones filled with "" or false, so readers
  // need not test for them.
  EXPECT_EQ(*out, Json::array({Json{{"code", "ABC123"}, {"note", std::string(119, 'n') + "\xc3\xa9"},
                                    {"expires", ""}, {"redeemed", false}},
                               Json{{"code", "XYZ"}, {"note", ""}, {"expires", "2026-12-31"}, {"redeemed", true}}}));

  // One bad entry refuses the whole list. Two characters are too few and 25 too many, and the date
  // with a line break at its end shows that the pattern must cover the entire text.
  const char* rejected[] = {
      R"([{"code":"abc"},{"code":" ABC "}])",  // repeats once trimmed and in capitals
      R"([{"code":"AB"}])",
      R"([{"code":"ABCDEFGHIJKLMNOPQRSTUVWXY"}])",
      R"([{"code":"AB-CD"}])",
      R"([{}])",
      R"([{"code":"ABC","expires":"31.12.2026"}])",
      R"([{"code":"ABC","expires":"2026-12-31\n"}])",
      R"([{"code":"ABC"},"DEF"])",
      R"({"code":"ABC"})",
  };
  for (const char* list : rejected) EXPECT_FALSE(prefs::clean_codes(j(list))) << list;
}

TEST(Prefs, AllianceEvents) {
  // The first event has no remind and gets 15 minutes, loses its unknown "extra" member and has
  // its name trimmed. The second sits at the upper limit, 240.
  auto out = prefs::clean_events(j(R"([{"name":"  Territory  ","day":6,"time":"21:30","extra":1},
                                       {"name":"Daily","day":"daily","time":"00:00","remind":240}])"));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, j(R"([{"name":"Territory","day":6,"time":"21:30","remind":15},
                        {"name":"Daily","day":"daily","time":"00:00","remind":240}])"));
  // An overlong name is shortened to 60 characters where other faults refuse the list. Day 0 is
  // the lowest allowed.
  EXPECT_EQ((*prefs::clean_events(Json::array({Json{{"name", std::string(70, 'x')}, {"day", 0}, {"time", "09:05"}}})))[0]["name"],
            std::string(60, 'x'));

  // Several cases sit just past a limit: day 7 after 6, remind 241 after 240, minute 60 after 59.
  // An absent remind takes the default, but an explicit null is refused.
  const char* rejected[] = {
      R"([{"name":"A","day":1,"time":"24:00"}])",   // hour 24
      R"([{"name":"A","day":1,"time":"9:00"}])",    // one-digit hour
      R"([{"name":"A","day":1,"time":"09:60"}])",
      R"([{"name":"   ","day":1,"time":"09:00"}])",  // empty once trimmed
      R"([{"day":1,"time":"09:00"}])",
      R"([{"name":"A","day":7,"time":"09:00"}])",
      R"([{"name":"A","day":true,"time":"09:00"}])",
      R"([{"name":"A","day":"monday","time":"09:00"}])",
      R"([{"name":"A","day":1,"time":"09:00","remind":null}])",
      R"([{"name":"A","day":1,"time":"09:00","remind":241}])",
      R"([{"name":"A","day":1,"time":"09:00","remind":1.5}])",
      R"([{"name":"A","day":1,"time":"09:00"},3])",
      R"("daily")",
  };
  for (const char* list : rejected) EXPECT_FALSE(prefs::clean_events(j(list))) << list;
}

TEST(Prefs, OverlaySpotNumbers) {
  // Numbers may come as text with spaces or an exponent, so "1e-1" gives 0.1, and finite values
  // are clamped to 0..1, so 2 gives 1. "inf" is refused, not clamped to 1. Missing anchors become
  // "l" and "t".
  struct Case {
    const char* in;
    const char* out;  // nullptr: rejected
  } cases[] = {
      {R"({"x":0.5,"y":" 0.25 ","ax":"c","ay":"b"})", R"({"x":0.5,"y":0.25,"ax":"c","ay":"b"})"},
      {R"({"x":"1e-1","y":2})", R"({"x":0.1,"y":1,"ax":"l","ay":"t"})"},
      {R"({"x":0.5})", nullptr},
      {R"({"x":null,"y":0})", nullptr},
      {R"({"x":"inf","y":0})", nullptr},
      {R"({"x":"nan","y":0})", nullptr},
      {R"({"x":"half","y":0})", nullptr},
      {R"({"x":[1],"y":0})", nullptr},
      {R"([0.5,0.5])", nullptr},
  };
  for (const auto& c : cases) {
    auto spot = prefs::overlay_spec(j(c.in));
    if (c.out) {
      // Stops the test before an empty optional is dereferenced on the next line.
      ASSERT_TRUE(spot) << c.in;
      EXPECT_EQ(*spot, j(c.out)) << c.in;
    } else {
      EXPECT_FALSE(spot) << c.in;
    }
  }
}

TEST(Prefs, ReadAndSaveThroughTheSettingsFile) {
  TempDir tmp;
  ScopedDataDir data(tmp.path());
  const auto file = data.paths().SETTINGS_FILE;

  // A stored value that is no longer valid reads as its default and stays in the file.
  testing::write_text(file, R"({"start_tab":"gone","window":{"x":1},"overlay_opacity":55})");
  auto current = prefs::get();
  EXPECT_EQ(current["start_tab"], "last");
  EXPECT_EQ(current["overlay_opacity"], 55);
  // "window" is the app's own key, so get leaves it out although it is in the file.
  EXPECT_FALSE(current.contains("window"));
  EXPECT_EQ(current.size(), prefs::DEFAULTS().size());

  // A rejected value leaves the old one; valid keys of the same save are stored; app keys survive.
  testing::write_text(file, R"({"archive_levels":{"5":7},"window":{"x":1}})");
  // The "x" member is not a digit key, so the whole proposed archive_levels is dropped and the
  // stored {"5":7} stays. The valid "alerts" in the same call is still saved.
  auto saved = prefs::save(j(R"({"archive_levels":{"5":7,"x":1},"alerts":false,"bogus":1})"));
  EXPECT_EQ(saved["archive_levels"], j(R"({"5":7})"));
  EXPECT_EQ(saved["alerts"], false);
  // Read from the file directly, because get would hide both keys checked next whether or not they
  // were stored.
  auto stored = json::parse(testing::read_text(file));
  EXPECT_EQ(stored["window"], j(R"({"x":1})"));
  EXPECT_FALSE(stored.contains("bogus"));

  // Nothing left after cleaning: nothing is written.
  const auto before = testing::read_text(file);
  // Opacity 5 is out of range, so cleaning leaves an empty object. Comparing the raw text also
  // catches a rewrite that merely changes the layout, as this file was last written by save.
  prefs::save(j(R"({"overlay_opacity":5})"));
  EXPECT_EQ(testing::read_text(file), before);
}

TEST(Prefs, KindOn) {
  Json all_off = prefs::DEFAULTS();
  // Turns off every switch an alert kind is tied to. The "test" kind must still be on afterwards,
  // so a test alert gets through whatever the user has switched off.
  for (const auto& [kind, key] : prefs::ALERT_KIND) all_off[std::string(key)] = false;
  EXPECT_TRUE(prefs::kind_on("test", all_off));
  EXPECT_FALSE(prefs::kind_on("timer", all_off));
  EXPECT_TRUE(prefs::kind_on("timer", Json::object()));  // absent switch counts as on

  TempDir tmp;
  ScopedDataDir data(tmp.path());
  testing::write_text(data.paths().SETTINGS_FILE, R"({"alert_promo":false})");
  // Without a second argument the switches come from the settings file. Only "alert_promo" is
  // stored there, so faction falls back to being on.
  EXPECT_FALSE(prefs::kind_on("promo"));
  EXPECT_TRUE(prefs::kind_on("faction"));
}

}  // namespace
}  // namespace quenlow
