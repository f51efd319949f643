/*
 * Keeps one parsed copy of the state file for the whole process and answers small questions about
 * a state object. State::current compares the file's stamp and path with the single cached entry
 * and parses again only when they differ; State::get and synced_at go through it. The id and level
 * lookups work on the object the caller passes and treat missing or oddly shaped parts as absent.
 */
#include "model/account.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "base/paths.h"
#include "platform/files.h"
#include "model/catalog.h"
#include "util/files.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

// Starts at 1, so the 0 of a default StateRef is no real object's identity.
std::atomic<uint64_t> next_identity{1};

struct StateCache {
  std::mutex mutex;  // guards every member below; held while a changed file is parsed
  fs::path path;
  bool loaded = false;
  files::Stamp stamp;
  StateRef ref;
};

StateCache& state_cache() {
  static StateCache c;
  return c;
}

StateRef empty_state() {
  Json s = Json::object();
  s["records"] = Json::object();
  s["other"] = Json::object();
  return {std::make_shared<const Json>(std::move(s)), new_identity()};
}

}  // namespace

uint64_t new_identity() { return next_identity++; }

int64_t file_mtime(const fs::path& path) {
  const auto seen = platform::file_stat(path);
  return seen ? seen->mtime_ns : 0;
}

StateRef State::current() {
  auto& c = state_cache();
  const fs::path& path = paths::get().STATE_FILE;
  // The look comes before the lock: every request looks, and one held up in the file system must
  // not hold up the others. Only a changed file is looked at again under the lock, then read.
  files::Stamp stamp = files::stamp(path);
  std::lock_guard lock(c.mutex);
  if (c.loaded && c.stamp == stamp && c.path.native() == path.native()) return c.ref;
  // Another thread may have loaded the file while this one waited for the lock. The stamp is also
  // taken before the read: a write that lands during the read leaves an older stamp in the cache,
  // so the next call reads again.
  stamp = files::stamp(path);
  if (c.loaded && c.stamp == stamp && c.path.native() == path.native()) return c.ref;

  StateRef fresh;
  std::optional<std::string> text;
  if (stamp.exists) text = files::read(path);
  if (!text) {
    stamp = {};  // vanished between the look and the read: the empty state until it's back
    // The cache already holds the empty state for this path, so its object and identity stay and
    // cache keys built on them still match.
    if (c.loaded && !c.stamp.exists && c.path.native() == path.native()) return c.ref;
    fresh = empty_state();
  } else {
    Json value;
    try {
      value = json::parse(*text);
    } catch (const std::exception& e) {
      throw std::runtime_error("state.json can't be read: " + std::string(e.what()));
    }
    if (!value.is_object()) throw std::runtime_error("state.json can't be read: not a JSON object");
    fresh = {std::make_shared<const Json>(std::move(value)), new_identity()};
  }
  // Reached only after a good parse. A throw above leaves the old entry and its stamp, so the next
  // call tries the file again.
  c.path = path;
  c.stamp = stamp;
  c.ref = std::move(fresh);
  c.loaded = true;
  return c.ref;
}

std::shared_ptr<const Json> State::get() { return current().json; }

Json synced_at() {
  const auto state = State::get();
  auto it = state->find("updated_at");
  return it == state->end() ? Json() : *it;
}

std::unordered_set<int64_t> _ids(const Json& state, std::string_view type, std::string_view field) {
  std::unordered_set<int64_t> out;
  if (!state.is_object()) return out;
  auto records = state.find("records");
  if (records == state.end() || !records->is_object()) return out;
  auto of_type = records->find(std::string(type));
  if (of_type == records->end() || !of_type->is_object()) return out;
  const std::string key(field);
  for (const auto& [k, record] : of_type->items()) {
    if (!record.is_object()) continue;
    auto v = record.find(key);
    if (v == record.end()) continue;
    // Repeated numbers collapse and text is passed over: field values 5, 5.0 and "7" give {5}.
    if (auto n = as_int(*v)) out.insert(*n);
  }
  return out;
}

int64_t ops_level(const Json& state) {
  auto level_of = [](const Json& obj) -> std::optional<int64_t> {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find("level");
    if (it == obj.end()) return std::nullopt;
    auto n = as_int(*it);
    // A level of 0 counts as not set, so the next source is asked: profile level 0 with module "0"
    // at level 12 gives 12.
    if (!n || *n == 0) return std::nullopt;
    return n;
  };
  if (!state.is_object()) return 1;
  auto other = state.find("other");
  if (other != state.end() && other->is_object()) {
    auto profile = other->find("profile");
    if (profile != other->end())
      if (auto level = level_of(*profile)) return *level;
  }
  auto records = state.find("records");
  if (records != state.end() && records->is_object()) {
    auto modules = records->find("module");
    if (modules != records->end() && modules->is_object()) {
      auto ops = modules->find("0");
      if (ops != modules->end())
        if (auto level = level_of(*ops)) return *level;
    }
  }
  return 1;
}

}  // namespace quenlow::data
