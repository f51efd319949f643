/*
 * Turns the triggers JSON into a map by mission name. The watched file's text is parsed as JSON,
 * parse_triggers walks its members, and parse_entry builds one entry, reading strings through
 * text(). A rejected entry travels as an empty optional, so it costs only itself.
 */
#include "model/triggers.h"

#include <mutex>

#include "model/catalog.h"
#include "util/watched_file.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

// Reads one optional member into `out`; false when it is present with the wrong type. A null
// counts as absent.
bool text(const Json& entry, const char* key, std::optional<std::string>& out) {
  const Json& v = json::field(entry, key);
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

std::optional<StorylineTrigger> parse_entry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  StorylineTrigger t;
  std::optional<std::string> how, after;
  // One wrong type ends the whole entry, so a half-read trigger never gets out; unknown keys are
  // ignored.
  if (!text(entry, "kind", t.kind) || !text(entry, "how", how) || !text(entry, "confidence", t.confidence) ||
      !text(entry, "after_mission", after) || !text(entry, "source", t.source))
    return std::nullopt;
  t.how = how.value_or("");
  t.after_mission = after.value_or("");
  if (const Json& v = json::field(entry, "obtainable"); !v.is_null()) {
    if (!v.is_boolean()) return std::nullopt;
    t.obtainable = v.get<bool>();
  }
  if (const Json& v = json::field(entry, "level"); !v.is_null()) {
    const auto level = as_int(v);
    // True and false are refused whatever as_int makes of them.
    if (!level || v.is_boolean()) return std::nullopt;
    t.level = *level;
  }
  return t;
}

}  // namespace

Triggers parse_triggers(const Json& file) {
  Triggers out;
  if (!file.is_object()) return out;
  for (const auto& [name, entry] : file.items())
    if (auto t = parse_entry(entry)) out.emplace(name, std::move(*t));
  return out;
}

// One static cache serves every caller; the returned pointer keeps its map alive even if a later
// read replaces it.
std::shared_ptr<const Triggers> storyline_triggers(const fs::path& file, files::Stamp* seen) {
  static files::WatchedFile<Triggers> watched([](const std::optional<std::string>& text) {
    return text ? parse_triggers(json::try_parse(*text)) : Triggers{};
  });
  return watched.get(file, seen);
}

}  // namespace quenlow::data
