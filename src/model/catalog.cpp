/*
 * Builds the immutable catalog from its folder and holds the one copy the process shares. A build
 * reads the version, the translations and the summaries first, then the mission details for the
 * ids the summary gave, and last links missions through their rewards. The memo behind catalog()
 * lets concurrent callers wait on one build, and an epoch counter keeps a build that was overtaken
 * by forget_catalog from being stored. Code that derives data from the catalog registers a clear
 * function here, which runs whenever the catalog is forgotten.
 */
#include "model/catalog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <stdexcept>
#include <thread>

#include "base/paths.h"
#include "model/detail_parse.h"
#include "model/tables.h"
#include "util/files.h"
#include "util/text.h"

namespace quenlow::data {

namespace fs = std::filesystem;

namespace {

// Starts at 1 because 0 is the generation of a catalog that was never finished.
std::atomic<uint64_t> next_generation{1};


bool blank_text(const std::string& s) {
  // The unsigned char parameter matters: isspace is undefined for negative values, which bytes of
  // non-ASCII text can be where char is signed.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string read_required(const fs::path& path) {
  auto text = files::read(path);
  if (!text) throw std::runtime_error("catalog file missing: " + files::utf8(path));
  return std::move(*text);
}

// A JSON array file of the catalog; anything else fails the build with the file's name.
Json read_array(const fs::path& path) {
  const std::string text = read_required(path);
  Json value;
  try {
    value = json::parse(text);
  } catch (const std::exception& e) {
    throw std::runtime_error("catalog file is not JSON: " + files::utf8(path) + ": " + e.what());
  }
  if (!value.is_array()) throw std::runtime_error("catalog file is not a JSON array: " + files::utf8(path));
  return value;
}

const std::set<int64_t>& empty_set() {
  static const std::set<int64_t> none;
  return none;
}

// Reads the detail files of `ids` on a few threads; slot i gets the detail of ids[i], or stays
// null when the file doesn't exist. The first parse error is rethrown.
std::vector<Json> read_details(const fs::path& folder, const std::vector<int64_t>& ids, unsigned threads) {
  // Sized up front and never resized, so the workers can fill different slots without a lock.
  std::vector<Json> out(ids.size());
  std::atomic<size_t> next{0};
  std::mutex error_mutex;  // guards first_error
  std::exception_ptr first_error;
  std::atomic<bool> failed{false};

  // Catches everything, since an exception that leaves a thread's function ends the process. The
  // first one is kept for the caller, and `failed` stops the other workers from starting another
  // file.
  auto work = [&] {
    try {
      std::string text;
      // The atomic counter hands each index to one worker, so a thread that gets small files
      // simply takes more of them.
      for (size_t i = next++; i < ids.size() && !failed; i = next++) {
        const fs::path path = folder / (std::to_string(ids[i]) + ".json");
        auto read = files::read(path);
        if (!read) continue;  // no detail file: the mission has no detail
        try {
          out[i] = parse_mission_detail(*read);
        } catch (const std::exception& e) {
          throw std::runtime_error("catalog file is not JSON: " + files::utf8(path) + ": " + e.what());
        }
      }
    } catch (...) {
      std::lock_guard lock(error_mutex);
      if (!first_error) first_error = std::current_exception();
      failed = true;
    }
  };

  if (threads <= 1 || ids.size() < 64) {
    work();
  } else {
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 4 threads means 3 started here plus the
    // caller.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
  }
  // Read without the mutex because every worker has been joined by now.
  if (first_error) std::rethrow_exception(first_error);
  return out;
}

}  // namespace

std::optional<int64_t> as_int(const Json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bound lies just under 2^63 (about 9.223e18), so the cast can't overflow. 5.0 gives 5;
    // 5.5, infinity and NaN give nothing.
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::string id_text(const Json& id) {
  if (id.is_string()) return id.get<std::string>();
  // 12 and 12.0 both become "12", the same key as the text id "12".
  if (auto n = as_int(id)) return std::to_string(*n);
  return {};
}

// ---- ItemTable ----

const Json* ItemTable::find(int64_t id) const {
  // The pointer leads into items_, so a later add_all may leave it dangling; a finished catalog is
  // const and adds no more.
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &items_[it->second];
}

void ItemTable::add_all(Json array) {
  items_.reserve(items_.size() + array.size());
  index_.reserve(items_.size() + array.size());
  for (auto& item : array) {
    if (!item.is_object()) continue;
    auto it = item.find("id");
    if (it == item.end()) continue;
    const auto id = as_int(*it);
    if (!id) continue;
    // items_.size() is the slot a new item is about to take. For ids 7, 9, 7 the index holds 7 at
    // 0 and 9 at 1, and the third item overwrites slot 0.
    auto [pos, fresh] = index_.try_emplace(*id, items_.size());
    if (fresh)
      items_.push_back(std::move(item));
    else
      items_[pos->second] = std::move(item);
  }
}

// ---- Catalog ----

const Json* Catalog::detail(int64_t mission_id) const {
  auto it = mission_detail.find(mission_id);
  return it == mission_detail.end() ? nullptr : &it->second;
}

const std::set<int64_t>& Catalog::children_of(int64_t mission_id) const {
  auto it = children.find(mission_id);
  return it == children.end() ? empty_set() : it->second;
}

const std::set<int64_t>& Catalog::parents_of(int64_t mission_id) const {
  auto it = parents.find(mission_id);
  return it == parents.end() ? empty_set() : it->second;
}

NameMap translation_lookup(const Json& table, std::string_view key) {
  NameMap out;
  if (!table.is_array()) return out;
  out.reserve(table.size());
  for (const auto& entry : table) {
    if (!entry.is_object()) continue;
    auto id = entry.find("id");
    if (id == entry.end() || id->is_null()) continue;
    if (!key.empty()) {
      auto k = entry.find("key");
      if (k == entry.end() || !k->is_string() || k->get_ref<const std::string&>() != key) continue;
    }
    auto text = entry.find("text");
    if (text == entry.end() || !text->is_string()) continue;
    const auto& t = text->get_ref<const std::string&>();
    if (blank_text(t)) continue;
    std::string id_str = id_text(*id);
    // An id such as true or 1.5 has no text form, so nothing could look its entry up.
    if (id_str.empty() && !id->is_string()) continue;
    out.try_emplace(std::move(id_str), t);  // first entry of a repeated id wins
  }
  return out;
}

CatalogPtr build_catalog(const fs::path& dir, unsigned threads) {
  auto cat = std::make_shared<Catalog>();
  cat->dir = dir;
  cat->version = text::trim(read_required(dir / "version.txt"));

  const fs::path tr = dir / "translations";
  cat->mission_titles = translation_lookup(read_array(tr / "mission_titles.json"), "");
  cat->system_names = translation_lookup(read_array(tr / "systems.json"), "title");
  {
    // One table feeds both maps, so it is parsed once; the maps copy their strings, and the block
    // frees the parsed table early.
    const Json modules = read_array(tr / "starbase_modules.json");
    cat->building_names = translation_lookup(modules, "starbase_module_name");
    cat->building_about = translation_lookup(modules, "starbase_module_description");
  }
  cat->resource_names = translation_lookup(read_array(tr / "materials.json"), "resource_name");
  cat->officer_names = translation_lookup(read_array(tr / "officer_names.json"), "officer_name");
  cat->ship_names = translation_lookup(read_array(tr / "ships.json"), "ship_name");
  cat->research_names = translation_lookup(read_array(tr / "research.json"), "research_project_name");

  const fs::path sm = dir / "summary";
  cat->systems.add_all(read_array(sm / "system.json"));
  cat->buildings.add_all(read_array(sm / "building.json"));
  cat->officers.add_all(read_array(sm / "officer.json"));
  cat->ships.add_all(read_array(sm / "ship.json"));
  cat->research.add_all(read_array(sm / "research.json"));
  cat->resources.add_all(read_array(sm / "resource.json"));
  cat->missions.add_all(read_array(sm / "mission.json"));

  std::vector<int64_t> ids;
  ids.reserve(cat->missions.size());
  // The dereference holds because add_all keeps only items whose id is a whole number. It also
  // makes the ids unique, so each detail file is read once.
  for (const auto& m : cat->missions) ids.push_back(*as_int(m["id"]));

  // hardware_concurrency may answer 0 when it can't tell, which becomes 2 here; 16 cores become 4.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  std::vector<Json> details = read_details(dir / "mission", ids, threads);
  cat->mission_detail.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!details[i].is_null()) cat->mission_detail.emplace(ids[i], std::move(details[i]));
  }

  for (const auto& m : cat->missions) {
    const int64_t mid = *as_int(m["id"]);
    auto rewards = m.find("total_rewards");
    if (rewards == m.end() || !rewards->is_array()) continue;
    for (const auto& r : *rewards) {
      if (!r.is_object()) continue;
      auto type = r.find("type");
      auto rid = r.find("resource_id");
      // A type that isn't a whole number gives an empty optional, which is unequal to the
      // constant, so that reward is skipped as well.
      if (type == r.end() || rid == r.end() || as_int(*type) != REWARD_UNLOCKS_MISSION) continue;
      const auto child = as_int(*rid);
      // Only missions of the summary are linked, so every id in children and parents can be found
      // in `missions`. If mission 10 unlocks 11, children[10] gains 11 and parents[11] gains 10;
      // the sets absorb repeated rewards.
      if (!child || !cat->missions.contains(*child)) continue;
      cat->children[mid].insert(*child);
      cat->parents[*child].insert(mid);
    }
  }

  cat->generation = next_generation++;
  return cat;
}

// ---- the process's catalog ----

namespace {

struct CatalogMemo {
  std::mutex mutex;  // guards every member below
  CatalogPtr current;
  std::shared_future<CatalogPtr> pending;  // the build in progress, if any
  uint64_t epoch = 0;                      // bumped by every forget; a build of an older epoch isn't kept
  std::vector<std::pair<uint64_t, std::function<void()>>> clears;
  uint64_t next_handle = 1;
};

// Created on first use, so memos with static storage in other source files can register during
// start-up in whatever order they are initialised. It is also complete before their constructors
// end, so it outlives them and they can still unregister at exit.
CatalogMemo& memo() {
  static CatalogMemo m;
  return m;
}

}  // namespace

CatalogPtr catalog() {
  auto& m = memo();
  std::unique_lock lock(m.mutex);
  if (m.current) return m.current;
  if (m.pending.valid()) {
    // Waits on a copy and without the lock: forget_catalog may reset the member meanwhile, and the
    // builder needs the mutex to finish.
    auto wait = m.pending;
    lock.unlock();
    return wait.get();  // shares the running build, or its error
  }
  std::promise<CatalogPtr> promise;
  // Published under the same lock that found no build running, so a second caller can't start
  // another one in between.
  m.pending = promise.get_future().share();
  const uint64_t epoch = m.epoch;
  lock.unlock();

  try {
    CatalogPtr built = build_catalog(paths::get().CATALOG);
    lock.lock();
    // If a build starts at epoch 3 and forget_catalog makes it 4, its callers still get the
    // result, but `current` stays untouched. So does `pending`, which may belong to a newer build
    // by then.
    if (m.epoch == epoch) {
      m.current = built;
      m.pending = {};
    }
    lock.unlock();
    promise.set_value(built);
    return built;
  } catch (...) {
    lock.lock();
    // Cleared before the promise carries the error, so a waiter that calls again at once starts a
    // new build instead of meeting the same failure.
    if (m.epoch == epoch) m.pending = {};
    lock.unlock();
    promise.set_exception(std::current_exception());
    throw;
  }
}

uint64_t register_catalog_memo(std::function<void()> clear) {
  auto& m = memo();
  std::lock_guard lock(m.mutex);
  const uint64_t handle = m.next_handle++;
  m.clears.emplace_back(handle, std::move(clear));
  return handle;
}

void unregister_catalog_memo(uint64_t handle) {
  auto& m = memo();
  std::lock_guard lock(m.mutex);
  std::erase_if(m.clears, [&](const auto& c) { return c.first == handle; });
}

void forget_catalog() {
  auto& m = memo();
  std::vector<std::function<void()>> clears;
  {
    std::lock_guard lock(m.mutex);
    m.current.reset();
    // The next caller then starts its own build rather than joining one that may have read the old
    // files. Holders of the old catalog keep it through their shared pointers.
    m.pending = {};
    ++m.epoch;
    for (const auto& c : m.clears) clears.push_back(c.second);
  }
  // Outside the lock: a memo's clear may take its own lock, and its loader may call catalog().
  for (const auto& clear : clears) clear();
}

CatalogPtr reload_catalog() {
  forget_catalog();
  return catalog();
}

}  // namespace quenlow::data
