// The account context: the synced account state as every view reads it, the per-request values
// that let a view run for another account, and small helpers over the state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "util/json.h"

namespace quenlow::data {

// A state object together with its identity: a number that differs from every earlier state
// object's in this process, even when the content is the same.
struct StateRef {
  std::shared_ptr<const Json> json;
  uint64_t identity = 0;
};

// The account state. Read-only and shared by every request.
class State {
 public:
  // The override of the running for_user block when there is one; otherwise the cached copy of
  // state.json, re-read when the file's modification time or size changed (a missing file gives
  // the empty state). An unchanged file gives the same object. Throws when state.json can't be parsed.
  static std::shared_ptr<const Json> get();
  // The same, with the object's identity (for cache keys).
  static StateRef current();
};

// The `updated_at` of State::get(), or null.
Json synced_at();

// Runs work for another account: while a UserScope lives, this thread's State::get() gives
// `state`, user_history() gives `history` (an empty list when null) and user_gates() gives
// `gates` (an empty list when null). The destructor puts back what was set before, so scopes nest
// and an exception leaves no trace. The values belong to this thread only (work handed to another
// thread does not see them).
class UserScope {
 public:
  UserScope(std::shared_ptr<const Json> state, std::shared_ptr<const Json> history = nullptr,
            std::shared_ptr<const Json> gates = nullptr);
  ~UserScope();
  UserScope(const UserScope&) = delete;
  UserScope& operator=(const UserScope&) = delete;

  struct Values {
    StateRef state;
    StateRef history;
    StateRef gates;
    bool active = false;
  };

 private:
  // The thread's current scope is a plain pointer to the innermost live scope: a thread_local with a
  // destructor is unsafe on the Windows toolchain (its storage may be gone when the thread ends).
  Values values_;
  const Values* outer_ = nullptr;
};

// for_user (state, history, gates, block): runs `block` inside a UserScope and gives its result.
template <typename F>
decltype(auto) for_user(std::shared_ptr<const Json> state, std::shared_ptr<const Json> history,
                        std::shared_ptr<const Json> gates, F&& block) {
  UserScope scope(std::move(state), std::move(history), std::move(gates));
  return std::forward<F>(block)();
}
template <typename F>
decltype(auto) for_user(Json state, F&& block) {
  return for_user(std::make_shared<const Json>(std::move(state)), nullptr, nullptr, std::forward<F>(block));
}

// The history list of the running for_user block, or null outside one.
std::shared_ptr<const Json> user_history();
// The user gates list of the running for_user block, or null outside one.
std::shared_ptr<const Json> user_gates();
// Identities of those values (0 when absent), for cache keys.
uint64_t user_history_identity();
uint64_t user_gates_identity();

// The whole numbers found in `field` of every stored record of `type` (e.g. the completed
// missions: "mission", "mid").
std::unordered_set<int64_t> _ids(const Json& state, std::string_view type, std::string_view field);

// The player's Operations level: the profile's level when set and not 0, else the level of
// the stored `module` record "0" (building 0 is Operations) when set and not 0, else 1.
int64_t ops_level(const Json& state);

// A file's modification time as a number for comparisons (nanoseconds on its clock); 0 when missing.
int64_t file_mtime(const std::filesystem::path& path);

}  // namespace quenlow::data
