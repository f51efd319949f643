// The caches every view keeps its last results in, and their keys.
//
// A cached view follows one pattern:
//
//   static data::ViewCache<Json> cache;              // one entry; ViewCache<Json>(5) for five
//   return cache.get(data::memo_key(snap, "tag", arg), [&] { return _compute(snap, arg); });
//
// The snapshot's key changes with the catalog, the account and the four curated files, so each view
// computes once per change however often the pages poll.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/catalog.h"
#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

namespace detail {

template <typename T>
KeyPart key_part(T&& value) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, KeyPart>) {
    return value;
  } else if constexpr (std::is_same_v<D, bool>) {
    return KeyPart(value);
  } else if constexpr (std::is_integral_v<D>) {
    return KeyPart(static_cast<int64_t>(value));
  } else if constexpr (std::is_floating_point_v<D>) {
    return KeyPart(static_cast<double>(value));
  } else if constexpr (std::is_same_v<D, std::nullopt_t> || std::is_same_v<D, std::nullptr_t>) {
    return KeyPart();
  } else if constexpr (requires { value.has_value(); *value; }) {
    return value ? key_part(*value) : KeyPart();
  } else {
    return KeyPart(std::string(std::string_view(value)));
  }
}

}  // namespace detail

// memo_key(snap, extras...): the snapshot's key followed by the view's own extras (a tag, its
// arguments, file times of further files it reads).
template <typename... Extras>
MemoKey memo_key(const Snapshot& snap, Extras&&... extras) {
  MemoKey key = snap.key;
  if constexpr (sizeof...(extras) > 0) {
    key.extras.reserve(sizeof...(extras));
    (key.extras.push_back(detail::key_part(std::forward<Extras>(extras))), ...);
  }
  return key;
}

// A view's result cache: up to `max_entries` results by key (one by default). When full, a new
// result empties it first. Safe for concurrent use: lookups take a short lock; a miss computes
// under this cache's own compute lock, so concurrent misses compute once while other views go on.
// Results are shared and read-only. A compute that throws stores nothing.
template <typename T = Json>
class ViewCache {
 public:
  // Every key holds the catalog's generation, so entries are dead once the catalog is reloaded:
  // the reload drops them instead of leaving stale results in memory until newer ones push them out.
  explicit ViewCache(size_t max_entries = 1)
      : max_(max_entries == 0 ? 1 : max_entries), reload_handle_(register_catalog_memo([this] { clear(); })) {}
  ~ViewCache() { unregister_catalog_memo(reload_handle_); }
  ViewCache(const ViewCache&) = delete;
  ViewCache& operator=(const ViewCache&) = delete;

  // The result stored under `key`, or compute()'s (a T or a shared_ptr to one), stored under `key`.
  template <typename F>
  std::shared_ptr<const T> get(const MemoKey& key, F&& compute) {
    if (auto hit = peek(key)) return hit;
    // Recursive: a compute that asks this same view for another key must not deadlock.
    std::lock_guard compute_lock(compute_mutex_);
    if (auto hit = peek(key)) return hit;  // computed by the request we waited for
    std::shared_ptr<const T> value = as_shared(std::forward<F>(compute)());
    std::lock_guard lock(slot_mutex_);
    if (entries_.size() >= max_) entries_.clear();
    entries_.emplace_back(key, value);
    return value;
  }

  std::shared_ptr<const T> peek(const MemoKey& key) const {
    std::lock_guard lock(slot_mutex_);
    for (const auto& [k, v] : entries_)
      if (k == key) return v;
    return nullptr;
  }

  void clear() {
    std::lock_guard lock(slot_mutex_);
    entries_.clear();
  }

 private:
  template <typename R>
  static std::shared_ptr<const T> as_shared(R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<D, std::shared_ptr<const T>> || std::is_same_v<D, std::shared_ptr<T>>)
      return std::forward<R>(r);
    else
      return std::make_shared<const T>(std::forward<R>(r));
  }

  const size_t max_;
  const uint64_t reload_handle_;
  mutable std::mutex slot_mutex_;        // guards entries_
  std::recursive_mutex compute_mutex_;   // one compute of this view at a time
  std::vector<std::pair<MemoKey, std::shared_ptr<const T>>> entries_;
};

}  // namespace quenlow::data
