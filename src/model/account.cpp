#include "model/account.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "app/hl_paths.h"
#include "platform/files.h"
#include "model/catalog.h"
#include "util/files.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> next_identity{1};

uint64_t new_identity() { return next_identity++; }

// What decides whether state.json must be read again. The file's time alone misses a second
// replace within the file system's time granularity (a few milliseconds), so the size counts too.
struct FileStamp {
  bool exists = false;
  int64_t mtime = 0;
  uintmax_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const fs::path& path) {
  const auto t = platform::file_mtime_ns(path);
  if (!t) return {};
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return {};
  return {true, *t, size};
}

struct StateCache {
  std::mutex mutex;  // guards every member below; held while a changed file is parsed
  fs::path path;
  bool loaded = false;
  FileStamp stamp;
  StateRef ref;
};

StateCache& state_cache() {
  static StateCache c;
  return c;
}

thread_local const UserScope::Values* t_scope = nullptr;

std::shared_ptr<const Json> empty_list() {
  static const auto e = std::make_shared<const Json>(Json::array());
  return e;
}

StateRef empty_state() {
  Json s = Json::object();
  s["records"] = Json::object();
  s["other"] = Json::object();
  return {std::make_shared<const Json>(std::move(s)), new_identity()};
}

}  // namespace

int64_t file_mtime(const fs::path& path) { return platform::file_mtime_ns(path).value_or(0); }

StateRef State::current() {
  if (t_scope) return t_scope->state;
  auto& c = state_cache();
  const fs::path& path = hl_paths::get().STATE_FILE;
  std::lock_guard lock(c.mutex);
  FileStamp stamp = stamp_of(path);
  if (c.loaded && c.stamp == stamp && c.path.native() == path.native()) return c.ref;

  StateRef fresh;
  std::optional<std::string> text;
  if (stamp.exists) text = files::read(path);
  if (!text) {
    stamp = {};  // vanished between the look and the read: the empty state until it's back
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

UserScope::UserScope(std::shared_ptr<const Json> state, std::shared_ptr<const Json> history,
                     std::shared_ptr<const Json> gates)
    : outer_(t_scope) {
  if (!state) throw std::invalid_argument("for_user needs a state");
  values_.active = true;
  values_.state = {std::move(state), new_identity()};
  values_.history = {history ? std::move(history) : empty_list(), new_identity()};
  values_.gates = {gates ? std::move(gates) : empty_list(), new_identity()};
  t_scope = &values_;
}

UserScope::~UserScope() { t_scope = outer_; }

std::shared_ptr<const Json> user_history() { return t_scope ? t_scope->history.json : nullptr; }
std::shared_ptr<const Json> user_gates() { return t_scope ? t_scope->gates.json : nullptr; }
uint64_t user_history_identity() { return t_scope ? t_scope->history.identity : 0; }
uint64_t user_gates_identity() { return t_scope ? t_scope->gates.identity : 0; }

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
