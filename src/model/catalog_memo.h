// Data derived from the catalog and kept as long as the catalog lives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "model/catalog.h"

namespace quenlow::data {

// A loader of catalog-derived data kept for the catalog's lifetime (building files, research
// details, ...): loaded on first use, dropped by reload_catalog, and reloaded whenever the
// catalog asked for is another one. Declare it with static storage.
template <typename T>
class CatalogMemo {
 public:
  explicit CatalogMemo(std::function<T(const Catalog&)> load) : load_(std::move(load)) {
    handle_ = register_catalog_memo([this] { clear(); });
  }
  ~CatalogMemo() { unregister_catalog_memo(handle_); }
  CatalogMemo(const CatalogMemo&) = delete;
  CatalogMemo& operator=(const CatalogMemo&) = delete;

  std::shared_ptr<const T> get(const Catalog& cat) {
    if (auto v = cached(cat.generation)) return v;
    std::lock_guard load_lock(load_mutex_);
    if (auto v = cached(cat.generation)) return v;
    auto value = std::make_shared<const T>(load_(cat));
    std::lock_guard lock(mutex_);
    value_ = value;
    generation_ = cat.generation;
    return value;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    value_.reset();
    generation_ = 0;
  }

 private:
  std::shared_ptr<const T> cached(uint64_t generation) {
    std::lock_guard lock(mutex_);
    return generation_ == generation ? value_ : nullptr;
  }

  std::function<T(const Catalog&)> load_;
  uint64_t handle_ = 0;
  std::mutex load_mutex_;  // one load at a time
  std::mutex mutex_;       // guards value_ and generation_
  std::shared_ptr<const T> value_;
  uint64_t generation_ = 0;
};

}  // namespace quenlow::data
