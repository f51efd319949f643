// One request's view of the world: the catalog, the account state with what is derived from it, the
// preferences the views read and the key their caches compare.
//
// The rule every view follows: a route takes one snapshot (take_snapshot()) and passes it down;
// a view is a pure function of (snapshot, arguments) that reads nothing else: no catalog(), no
// state file, no settings, no clock. A cached view keys its cache on memo_key(snap, tag, args...)
// (views/view_cache.h), so it computes once per change of anything the snapshot holds. A view run for
// another account gets a snapshot of that account (for_user) and needs no other change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "model/account.h"
#include "model/catalog.h"
#include "model/triggers.h"
#include "util/json.h"

namespace quenlow::data {

using IdSet = std::unordered_set<int64_t>;

// One extra value of a key: a tag, an argument or a file time.
using KeyPart = std::variant<std::monostate, bool, int64_t, double, std::string>;

// What a cached view's result depends on: the catalog, the account (its state, history and gates
// objects), the curated files and the view's own extras.
struct MemoKey {
  uint64_t catalog = 0;            // the catalog's generation
  uint64_t state = 0;              // the state object's identity
  uint64_t gates = 0;              // the user gates list's identity (0 for the process's own account)
  std::array<int64_t, 4> files{};  // mission_gates.json, holodeck.json, storyline_triggers.json, user_gates.json
  std::vector<KeyPart> extras;
  bool operator==(const MemoKey&) const = default;
};

// What the views know of the account beyond the raw state, computed once per state object.
struct AccountFacts {
  int64_t ops = 1;  // ops_level(state)
  IdSet done;       // completed missions
  IdSet active;     // missions in the log
};

// The settings the views read.
struct ViewPrefs {
  std::string site_base;        // the fan data site's web address, no trailing "/"
  std::string patch_notes_url;  // where research-sourced resources are announced
};

// Immutable and cheap to copy (shared pointers and a key).
struct Snapshot {
  CatalogPtr catalog;                            // never null
  std::shared_ptr<const Json> state;             // never null; the empty state when nothing synced
  std::shared_ptr<const AccountFacts> account;   // never null
  std::shared_ptr<const Json> history;           // a list, never null
  uint64_t history_identity = 0;                  // differs for every different history list
  std::shared_ptr<const Json> gates;             // the player's own gate reports (user rows), a list, never null
  std::shared_ptr<const Json> curated_gates;     // mission_gates.json's entries, a list, never null
  std::shared_ptr<const ViewPrefs> prefs;        // never null
  std::shared_ptr<const Triggers> triggers;      // storyline_triggers.json's entries, never null
  MemoKey key;                                   // without extras
  // Whole Unix seconds when the snapshot was taken: the one clock reading a view may use (time left
  // on a timer is fixed when the view is computed; the pages count it down). Tests set it.
  int64_t now = 0;

  const Catalog& cat() const { return *catalog; }
};

// The process's snapshot: its catalog (built on first use; throws when it can't be), state.json as it
// is now (throws when it can't be parsed) and the settings file.
Snapshot take_snapshot();

// A snapshot of another account over the process's catalog: `history` is an empty list when null;
// without gate rows of its own the account sees those of user_gates.json.
Snapshot snapshot_for(std::shared_ptr<const Json> state, std::shared_ptr<const Json> history = nullptr,
                      std::shared_ptr<const Json> gates = nullptr);

// for_user (state, history, gates, block): runs `block` with a snapshot of that account and gives its
// result.
template <typename F>
decltype(auto) for_user(std::shared_ptr<const Json> state, std::shared_ptr<const Json> history,
                        std::shared_ptr<const Json> gates, F&& block) {
  const Snapshot snap = snapshot_for(std::move(state), std::move(history), std::move(gates));
  return std::forward<F>(block)(snap);
}
template <typename F>
decltype(auto) for_user(Json state, F&& block) {
  return for_user(std::make_shared<const Json>(std::move(state)), nullptr, nullptr, std::forward<F>(block));
}

// The built-in address of the fan data site, used when settings.json has no `site_base`.
inline constexpr std::string_view DEFAULT_SITE_BASE = "https://vrk-fans.net";
// The built-in patch notes page, used when settings.json has no `patch_notes_url`.
inline constexpr std::string_view DEFAULT_PATCH_NOTES_URL =
    "https://vorrakine.com/news/patch-notes-the-ascension-update";

// The view settings out of a settings object (hand-edited `site_base` and `patch_notes_url`).
ViewPrefs view_prefs(const Json& settings);

}  // namespace quenlow::data
