/*
 * Checks and completes the user's preferences. Values go through clean(), where clean_value picks
 * the rule for each key and refused ones are dropped; merged() then lays the rest over DEFAULTS(),
 * so readers find a value for every known key. get() does this afresh with the stored settings,
 * and save() cleans, stores and reads back. Because stored data is cleaned on reading too, an
 * entry that no longer passes falls back to its default.
 */
#include "base/prefs.h"
#include "base/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <set>

#include "base/paths.h"
#include "util/text.h"

namespace quenlow::prefs {

namespace {

template <size_t N>
bool one_of(const std::array<std::string_view, N>& table, const Json& value) {
  // This check must come first: get_ref throws when the value isn't a string.
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return std::find(table.begin(), table.end(), text) != table.end();
}

// A whole number: a JSON integer, never true/false and never a fraction such as 70.0.
bool whole_in(const Json& value, int64_t low, int64_t high) {
  // Unsigned numbers come first because is_number_integer is true for them as well. Comparing with
  // high before the cast keeps a huge value from turning negative; high itself must not be
  // negative.
  if (value.is_number_unsigned()) {
    const auto n = value.get<uint64_t>();
    return n <= static_cast<uint64_t>(high) && static_cast<int64_t>(n) >= low;
  }
  if (!value.is_number_integer()) return false;
  const auto n = value.get<int64_t>();
  return n >= low && n <= high;
}

// These patterns are used with regex_match, which must cover the whole text, so they need no
// anchors.
const std::regex COLOUR("#[0-9a-fA-F]{6}");
const std::regex CODE("[A-Z0-9]{3,24}");
const std::regex DATE("[0-9]{4}-[0-9]{2}-[0-9]{2}");
const std::regex CLOCK("([01][0-9]|2[0-3]):[0-5][0-9]");

// A member read as text: strings as they are, missing or null as empty, anything else as its JSON text.
std::string text_of(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return json::compact(*it);
}


// The first `count` characters (code points) of UTF-8 text.
std::string first_chars(const std::string& text, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character; any other byte starts one. With "aéb" and
    // count 2, the é fills bytes 1 and 2, the third character starts at index 3, and the cut there
    // gives "aé", never half a letter.
    if ((byte & 0xC0) != 0x80) {
      if (chars == count) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::optional<double> number_of(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  std::string text = text::trim(value.get<std::string>());
  // from_chars accepts a minus but no plus, so one plus is dropped: "+0.5" gives 0.5. It also
  // reads "inf" and "nan", which is why overlay_spec checks for finite numbers.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  if (text.empty()) return std::nullopt;
  double out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

std::optional<Json> clean_theme(const Json& value) {
  // A JSON null is an accepted value, the default of no theme; an empty optional means the change
  // is refused.
  if (value.is_null()) return Json(nullptr);
  if (!value.is_object()) return std::nullopt;
  Json out = Json::object();
  for (const char* key : {"c1", "c2", "c3"}) {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    std::string colour = it->get<std::string>();
    if (!std::regex_match(colour, COLOUR)) return std::nullopt;
    std::transform(colour.begin(), colour.end(), colour.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only these three members are copied, in lower case: "#AABBCC" is kept as "#aabbcc". One
    // missing or bad colour refuses the whole theme.
    out[key] = colour;
  }
  return out;
}

std::optional<Json> clean_layout(const Json& value) {
  if (!value.is_object() || value.size() > 8) return std::nullopt;
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    // An unknown name or a bad spot is skipped and the others stay, but the size limit above
    // counts unknown names too.
    if (!one_of(OVERLAY_PLACED, Json(it.key()))) continue;
    if (auto spot = overlay_spec(it.value())) out[it.key()] = std::move(*spot);
  }
  return out;
}

std::optional<Json> clean_widgets(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  // Checks unknown members as well. It also protects value() below, which throws on a member of
  // another type.
  for (const auto& member : value)
    if (!member.is_boolean()) return std::nullopt;
  Json out = Json::object();
  // A widget left out counts as on: {"timers": false} becomes timers off, alerts and mission on.
  for (const char* key : {"timers", "alerts", "mission"}) out[key] = value.value(key, true);
  return out;
}

std::optional<Json> clean_archive_levels(const Json& value) {
  if (!value.is_object() || value.size() > 500) return std::nullopt;
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    // all_of is true for an empty range, so the empty key needs its own test.
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    if (!whole_in(it.value(), 0, 100)) return std::nullopt;
    // Zero is checked but not kept: {"7": 3, "12": 0} becomes {"7": 3}.
    if (it.value().get<int64_t>() != 0) out[key] = it.value();
  }
  return out;
}

// One key's cleaned value, or nothing when the value is not accepted.
std::optional<Json> clean_value(const std::string& key, const Json& value) {
  if (key == "start_tab") {
    if (value == "last" || one_of(TABS, value)) return value;
    return std::nullopt;
  }
  if (key == "theme") return clean_theme(value);
  if (key == "alliance_events") return clean_events(value);
  if (key == "overlay_opacity") return whole_in(value, 40, 100) ? std::optional<Json>(value) : std::nullopt;
  if (key == "overlay_layout") return clean_layout(value);
  if (key == "overlay_widgets") return clean_widgets(value);
  if (key == "archive_levels") return clean_archive_levels(value);
  if (key == "promo_codes") return clean_codes(value);
  if (key == "syndicate_level") return whole_in(value, 0, 100) ? std::optional<Json>(value) : std::nullopt;
  if (key == "refit_focus") return one_of(REFIT_FOCUS, value) ? std::optional<Json>(value) : std::nullopt;
  if (key == "logo") return value.is_null() || one_of(LOGOS, value) ? std::optional<Json>(value) : std::nullopt;
  // Keys without a rule above are on/off switches. clean() has already dropped names that
  // DEFAULTS() lacks, so a new preference of another type needs its own rule here, or its values
  // are refused.
  return value.is_boolean() ? std::optional<Json>(value) : std::nullopt;
}

}  // namespace

// Built once, on the first call. It is also the list of known keys: clean() ignores a name that
// isn't in it.
const Json& DEFAULTS() {
  static const Json defaults = [] {
    Json d = Json::object();
    for (const char* key : {"alerts", "alert_timer", "alert_faction", "alert_artifact", "alert_boost",
                            "alert_alliance", "alert_promo", "alert_mod"})
      d[key] = true;
    d["alliance_events"] = Json::array();
    d["overlay_enabled"] = false;
    d["overlay_opacity"] = 70;
    d["overlay_layout"] = Json::object();
    d["overlay_widgets"] = Json{{"timers", true}, {"alerts", true}, {"mission", true}};
    d["overlay_lock"] = false;
    d["hud_phone"] = false;
    d["archive_levels"] = Json::object();
    d["syndicate_level"] = 0;
    d["promo_codes"] = Json::array();
    d["refit_focus"] = "";
    d["choice_warnings"] = true;
    d["show_art"] = true;
    d["start_tab"] = "last";
    d["theme"] = nullptr;
    d["logo"] = nullptr;
    return d;
  }();
  return defaults;
}

Json clean(const Json& changes) {
  Json out = Json::object();
  if (!changes.is_object()) return out;
  const Json& defaults = DEFAULTS();
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (!defaults.contains(it.key())) continue;
    // Each key stands alone: a refused value is left out without affecting the others.
    if (auto value = clean_value(it.key(), it.value())) out[it.key()] = std::move(*value);
  }
  return out;
}

std::optional<Json> overlay_spec(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  double xy[2];
  const char* names[2] = {"x", "y"};
  for (int i = 0; i < 2; ++i) {
    auto it = value.find(names[i]);
    if (it == value.end()) return std::nullopt;
    auto n = number_of(*it);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    // Clamps to 0 to 1, then rounds to four decimals: 0.123456 becomes 1234.56, rounds to 1235 and
    // gives 0.1235, while 1.7 gives 1.
    xy[i] = std::round(std::clamp(*n, 0.0, 1.0) * 10000.0) / 10000.0;
  }
  Json ax = value.value("ax", Json());
  Json ay = value.value("ay", Json());
  const bool ax_ok = ax == "l" || ax == "c" || ax == "r";
  const bool ay_ok = ay == "t" || ay == "b";
  // Unlike x and y, a missing or unknown ax or ay doesn't refuse the spot; it becomes "l" or "t".
  return Json{{"x", xy[0]}, {"y", xy[1]}, {"ax", ax_ok ? ax : Json("l")}, {"ay", ay_ok ? ay : Json("t")}};
}

std::optional<Json> clean_codes(const Json& value) {
  if (!value.is_array() || value.size() > 60) return std::nullopt;
  Json out = Json::array();
  std::set<std::string> seen;
  for (const auto& entry : value) {
    if (!entry.is_object()) return std::nullopt;
    std::string code = text::trim(text_of(entry, "code"));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The code is already trimmed and in capitals, so "abc1" and "ABC1" count as a repeat. One bad
    // or repeated code refuses the whole list.
    if (!std::regex_match(code, CODE) || !seen.insert(code).second) return std::nullopt;
    std::string expires = text_of(entry, "expires");
    if (!expires.empty() && !std::regex_match(expires, DATE)) return std::nullopt;
    auto redeemed = entry.find("redeemed");
    out.push_back(Json{{"code", code},
                       {"note", first_chars(text_of(entry, "note"), 120)},
                       {"expires", expires},
                       {"redeemed", redeemed != entry.end() && *redeemed == true}});
  }
  return out;
}

std::optional<Json> clean_events(const Json& value) {
  if (!value.is_array() || value.size() > 30) return std::nullopt;
  Json out = Json::array();
  for (const auto& entry : value) {
    if (!entry.is_object()) return std::nullopt;
    // Trimming before the cut keeps leading spaces from using up the 60 characters; a name of
    // spaces alone refuses the list.
    const std::string name = first_chars(text::trim(text_of(entry, "name")), 60);
    if (name.empty()) return std::nullopt;
    const std::string time = text_of(entry, "time");
    if (!std::regex_match(time, CLOCK)) return std::nullopt;
    // A missing day reads as null, which is neither "daily" nor 0 to 6, so the list is refused.
    const Json day = entry.value("day", Json());
    if (!(day == "daily" || whole_in(day, 0, 6))) return std::nullopt;
    // A missing remind becomes 15, but one that is present and null fails the range check.
    const Json remind = entry.contains("remind") ? entry["remind"] : Json(15);
    if (!whole_in(remind, 0, 240)) return std::nullopt;
    out.push_back(Json{{"name", name}, {"day", day}, {"time", time}, {"remind", remind}});
  }
  return out;
}

Json merged(const Json& stored) {
  Json out = DEFAULTS();
  const Json cleaned = clean(stored);
  // Values are replaced whole, not member by member: a stored theme or list takes the place of its
  // default.
  for (auto& [key, value] : cleaned.items()) out[key] = value;
  return out;
}

Json get() { return merged(settings::load()); }

Json save(const Json& changes) {
  Json cleaned = clean(changes);
  // When nothing passes the checks, nothing is written and the caller gets the current
  // preferences.
  if (!cleaned.empty()) settings::save(cleaned);
  return get();
}

// Leans towards on: a kind absent from ALERT_KIND, prefs that aren't an object and a missing
// switch all answer true.
bool kind_on(std::string_view kind, const std::optional<Json>& prefs) {
  auto entry = std::find_if(ALERT_KIND.begin(), ALERT_KIND.end(), [&](const auto& e) { return e.first == kind; });
  if (entry == ALERT_KIND.end()) return true;
  // Without prefs each call goes through get(), which loads and cleans the settings again; pass
  // them in when asking about several kinds.
  const Json current = prefs ? *prefs : get();
  if (!current.is_object()) return true;
  auto it = current.find(std::string(entry->second));
  return it == current.end() || json::truthy(*it);
}


}  // namespace quenlow::prefs
