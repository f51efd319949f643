// The guide context: the account as the guide reads it, system names, owned boosters and crews.
#include <set>

#include <fmt/format.h>

#include "model/account.h"
#include "model/names.h"
#include "util/numbers.h"
#include "util/text.h"
#include "views/guide/guide_internal.h"
#include "views/officers/officers.h"
#include "views/ships/warp.h"

namespace quenlow::guide {

using data::as_int;
using data::each_record;
using json::field;

namespace {

// Placeholders such as {0}, {0:P0} or +{0:0%} become "Extra": the short text reads without numbers.
std::string without_placeholders(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t start = i;
    // Skips a plus sign directly before the brace so it vanishes with the placeholder: in "+{0:0%}
    // damage" the match starts at index 1, the closing brace is at 6, and the result is "Extra
    // damage".
    if (text[i] == '+' && i + 1 < text.size() && text[i + 1] == '{') ++start;
    if (text.substr(start, 2) == "{0") {
      const size_t close = text.find('}', start + 2);
      // Without a closing brace the text is copied unchanged, character by character.
      if (close != std::string_view::npos) {
        out += "Extra";
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

GuideContext::GuideContext(const data::Snapshot& snap) : snap(snap), cat(snap.catalog), state(snap.state), prefs(snap.prefs) {
  tables = guide::tables(*cat);
  ops = snap.account->ops;
  each_record(*state, "resource", [&](const Json& r) {
    // A record without a readable amount is entered as 0, and a later record with the same id
    // replaces the earlier one.
    if (auto rid = as_int(field(r, "rid"))) res[*rid] = number(r, "amount").value_or(0);
  });
  each_record(*state, "module", [&](const Json& r) {
    if (auto bid = as_int(field(r, "bid"))) modules[*bid] = as_int(field(r, "level")).value_or(0);
  });
  completed = snap.account->done;
  active = snap.account->active;
  // These pointers refer to records in the state document; the `state` member shares ownership of
  // it, so they stay usable while the context holds it.
  each_record(*state, "ship", [&](const Json& r) { ships.push_back(&r); });
  miner = warp::miner(snap);
}

const Json& GuideContext::officer_view() const {
  if (!officers) {
    try {
      officers = data::officers(snap);
    } catch (const std::exception&) {
      // The fallback is stored like a real view, so a failed build isn't tried again by this
      // context. Its two empty members let callers read it the same way.
      officers = std::make_shared<const Json>(Json{{"officers", Json::array()}, {"suggestions", Json::object()}});
    }
  }
  return *officers;
}

std::string GuideContext::sysname(int64_t sid) const {
  const Json label = data::system_label(*cat, std::optional<int64_t>(sid));
  if (!label.is_object()) return fmt::format("system {}", sid);
  const Json& level = label["level"];
  return fmt::format("{} (lvl {})", label["name"].get<std::string>(), level.is_null() ? "?" : data::value_text(level));
}

std::vector<std::string> GuideContext::owned_boosters(std::string_view keyword) const {
  static constexpr size_t kMax = 6;
  std::vector<std::string> lines;
  const std::string kw = lower(keyword);
  // An empty keyword would be found in every text and list all abilities.
  if (kw.empty()) return lines;

  std::set<int64_t> hulls_seen;
  for (const Json* ship : ships) {
    const auto hull = as_int(field(*ship, "hull_id"));
    // Several ships of one hull share its abilities, so only the first is looked at.
    if (!hull || !hulls_seen.insert(*hull).second) continue;
    const auto abilities = tables->ship_abilities(*cat, *hull);
    for (const Json& ability : *abilities) {
      const std::string loca = data::id_text(field(ability, "loca_id"));
      auto texts = tables->ship_texts.find(loca);
      if (loca.empty() || texts == tables->ship_texts.end()) continue;
      const ShipAbilityText& t = texts->second;
      // Both texts are searched in lower case, though the line shows just the short one, or the
      // ability's name when that is empty. The keyword may therefore not appear in the line.
      if (lower(t.desc + " " + t.short_desc).find(kw) == std::string::npos) continue;
      const std::string& short_text = t.short_desc.empty() ? t.name : t.short_desc;
      lines.push_back(fmt::format("Ship: {} ({})", text::title_case(data::ship_name(*cat, *hull)),
                                  without_placeholders(short_text)));
      // Ships come first and may use up all six lines; returning here also avoids fetching the
      // officers view.
      if (lines.size() >= kMax) return lines;
    }
  }

  static constexpr std::pair<const char*, const char*> roles[] = {
      {"captain", "captain"}, {"ability", "officer"}, {"below_decks", "below decks"}};
  const Json& rows = field(officer_view(), "officers");
  if (!rows.is_array()) return lines;
  for (const Json& officer : rows) {
    const Json& owned = field(officer, "owned");
    // A boolean `owned` decides by itself; otherwise rank 1 or higher counts as owned, and a
    // missing rank reads as 0.
    if (!(owned.is_boolean() ? owned.get<bool>() : as_int(field(officer, "rank")).value_or(0) >= 1)) continue;
    for (const auto& [key, role] : roles) {
      const Json& text = field(field(officer, key), "text");
      if (!text.is_string() || lower(text.get<std::string>()).find(kw) == std::string::npos) continue;
      const Json& name = field(officer, "name");
      lines.push_back(fmt::format("Officer: {} (rank {}, as {}) \u2014 {}",
                                  name.is_string() ? name.get<std::string>() : data::value_text(name),
                                  data::value_text(field(officer, "rank")), role, text.get<std::string>()));
      // One line per officer: the roles are tried as captain, officer, then below decks, and the
      // first match wins.
      break;
    }
    if (lines.size() >= kMax) break;
  }
  return lines;
}

std::string GuideContext::hostile_crew() const {
  const Json& list = field(field(officer_view(), "suggestions"), "Hostiles (PvE)");
  std::vector<std::string> names;
  if (list.is_array())
    for (const Json& c : list) {
      // Counts names collected rather than candidates seen, so an entry without a name doesn't use
      // up one of the three places.
      if (names.size() >= 3) break;
      const Json& name = field(c, "name");
      if (name.is_string() && !name.get<std::string>().empty()) names.push_back(name.get<std::string>());
    }
  return join(names, ", ");
}

}  // namespace quenlow::guide
