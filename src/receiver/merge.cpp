/*
 * Folds batches of records into a JSON state that has a records part, with one object of keyed
 * entries per type, and an other part for single values and lists. Each public merge goes through
 * run, which makes a Merger for that call; its item method picks the handling by type from the
 * tables below. Stored data is compared first for keyed and single records, so repeats leave no
 * trace. An optional KeyIndex spares linear key searches, and the merge must tell it of every
 * entry added or erased. It caches positions, so the order of steps around changes matters.
 */
#include "receiver/merge.h"

#include <fmt/format.h>

namespace quenlow::receiver {

// The order of the fields is part of the stored key: a trait with oid 5 and tid 7 is kept under
// "5:7", so reordering them would orphan the entries of existing states.
const std::map<std::string, std::vector<std::string>, std::less<>> KEYS = {
    {"resource", {"rid"}},
    {"alliance_resource", {"rid"}},
    {"officer", {"oid"}},
    {"trait", {"oid", "tid"}},
    {"ship", {"psid"}},
    {"research", {"rid"}},
    {"module", {"bid"}},
    {"ft", {"fid"}},
    {"inventory", {"item_type", "refid"}},
    {"job", {"uuid"}},
    {"mission", {"mid"}},
    {"active_mission", {"mid"}},
    {"buff", {"bid"}},
    {"slot", {"sid"}},
    {"away_assignment", {"aid"}},
};

// These records are not stored themselves: a completed_job with uuid "a1" just deletes the entry
// "a1" of job.
const std::map<std::string, Removal, std::less<>> REMOVALS = {
    {"completed_job", {"job", {"uuid"}}},
    {"expired_buff", {"buff", {"bid"}}},
};

const std::set<std::string, std::less<>> SINGLETONS = {"emerald_chain", "profile"};
const std::set<std::string, std::less<>> APPEND_ONLY = {"battlelog"};

namespace {

using Entries = std::vector<std::pair<const std::string, Json>>;

// The ordered object's storage, for positional access and appends without its linear lookups.
Entries& entries(Json& object) { return *object.get_ptr<Json::object_t*>(); }
// The value must be an object: get_ptr gives null for any other kind, and the pointer is
// dereferenced unchecked.
const Entries& entries(const Json& object) { return *object.get_ptr<const Json::object_t*>(); }

std::optional<size_t> linear_find(const Json& object, const std::string& key) {
  const Entries& e = entries(object);
  for (size_t i = 0; i < e.size(); ++i)
    if (e[i].first == key) return i;
  return std::nullopt;
}


// The member `name` of an object, created with `init` when absent.
Json& member(Json& object, const std::string& name, Json init) {
  auto it = object.find(name);
  if (it != object.end()) return *it;
  return object[name] = std::move(init);
}

// A scan over a short list, which keeps the types in order of first appearance.
void add_count(Counts& counts, const std::string& type) {
  for (auto& [name, n] : counts)
    if (name == type) {
      ++n;
      return;
    }
  counts.emplace_back(type, 1);
}

void drop_oldest(Json& array, size_t keep) {
  if (array.size() <= keep) return;
  // One range erase at the front moves the kept elements once: 203 elements with 200 to keep lose
  // the first 3.
  auto& v = *array.get_ptr<Json::array_t*>();
  v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() - keep));
}

class Merger {
 public:
  Merger(Json& state, MergeTrace* trace, std::set<std::string>* changed, KeyIndex* index, bool own_records)
      : records_(member(state, "records", Json::object())),
        other_(member(state, "other", Json::object())),
        trace_(trace),
        changed_(changed),
        index_(index),
        own_(own_records) {}

  void item(const Json& record, Counts& counts) {
    if (!record.is_object()) return;
    // A copy, not a reference, because the record may be moved from before the name is last used.
    const std::string type = type_of(record);
    // Counted before any comparison, so the counts cover records that change nothing too.
    add_count(counts, type);
    if (auto k = KEYS.find(type); k != KEYS.end()) return keyed(type, k->second, record);
    if (auto r = REMOVALS.find(type); r != REMOVALS.end()) return removal(r->second, record);
    if (SINGLETONS.count(type)) return singleton(type, record);
    if (APPEND_ONLY.count(type)) return append_only(type, record);
    append(type, record, MAX_OTHER);
  }

 private:
  // Records come grouped by type, so the last type marked or touched is remembered: a login batch
  // would otherwise look its type up in these sets thousands of times.
  void mark(const std::string& type) {
    if (type == last_marked_) return;
    if (changed_) changed_->insert(type);
    if (trace_) trace_->changed.insert(type);
    last_marked_ = type;
  }
  void touch_key(const std::string& type, const std::string& key) {
    if (!trace_) return;
    if (!touched_ || type != touched_type_) {
      // Values of an unordered_map stay in place when other keys are added, so this pointer
      // outlives later inserts.
      touched_ = &trace_->keys[type];
      touched_type_ = type;
    }
    touched_->push_back(key);
  }
  // records[type], created when absent. The pointer stays good until a new type is added, which
  // only happens here.
  Json& type_object(const std::string& type) {
    if (!type_object_ || type != object_type_) {
      type_object_ = &member(records_, type, Json::object());
      object_type_ = type;
    }
    return *type_object_;
  }
  void appended(const std::string& type) {
    // Counts each append, even of elements that trimming drops again: 250 new records give 250
    // while the list keeps 200.
    if (trace_) ++trace_->appended[type];
  }

  // The record to store: moved out of the batch when the caller gave it away (a login batch holds
  // thousands of records, and copying each one costs as much as the rest of the merge).
  Json take(const Json& record) const { return own_ ? std::move(const_cast<Json&>(record)) : record; }

  std::optional<size_t> find(const std::string& type, const Json& object, const std::string& key) {
    return index_ ? index_->find(type, object, key) : linear_find(object, key);
  }

  void keyed(const std::string& type, const std::vector<std::string>& fields, const Json& record) {
    // The key is built before take, which may empty the record.
    const auto key = key_of(record, fields);
    if (!key) {
      // Without a full key the record can't replace an earlier one, so it is kept as a list
      // element under other.
      member(other_, type, Json::array()).push_back(take(record));
      appended(type);
      mark(type);
      return;
    }
    Json& object = type_object(type);
    const auto pos = find(type, object, *key);
    if (!pos) {
      Entries& e = entries(object);
      // Appends straight to the storage; the failed find above is what keeps the keys unique.
      e.emplace_back(*key, take(record));
      // The new entry is the last one, so its position is the size less one.
      if (index_) index_->added(type, *key, e.size() - 1);
      touch_key(type, *key);
      mark(type);
    } else if (Json& stored = entries(object)[*pos].second; !same_json(stored, record)) {
      stored = take(record);
      touch_key(type, *key);
      mark(type);
    }
    // Both types are keyed by mid, so mission 42 removes active_mission "42", even when the
    // mission record itself was already stored.
    if (MISSION_COMPLETES_ACTIVE && type == "mission") erase("active_mission", *key);
  }

  void erase(const std::string& type, const std::string& key) {
    auto it = records_.find(type);
    if (it == records_.end() || !it->is_object()) return;
    const auto pos = find(type, *it, key);
    // Deleting an absent key is no change, so nothing is marked.
    if (!pos) return;
    // The ordered map's own erase: its pairs hold const keys, which a plain vector erase can't move.
    auto& map = *it->get_ptr<Json::object_t*>();
    // Only the entry goes; the type's object stays even when empty, so the cached type_object_
    // pointer remains good.
    map.erase(map.begin() + static_cast<std::ptrdiff_t>(*pos));
    if (index_) index_->erased(type);
    touch_key(type, key);
    mark(type);
  }

  void removal(const Removal& r, const Json& record) {
    if (const auto key = key_of(record, r.fields)) erase(r.target, *key);
  }

  void singleton(const std::string& type, const Json& record) {
    auto it = other_.find(type);
    // An equal value is left alone, so the type isn't reported as changed.
    if (it != other_.end() && same_json(*it, record)) return;
    other_[type] = take(record);
    mark(type);
  }

  void append_only(const std::string& type, const Json& record) {
    Json& list = member(other_, type, Json::array());
    const bool battle = type == "battlelog";
    // States written before slimming existed hold unmarked, full battle records.
    if (!list.empty() && !(list[0].is_object() && json::truthy(list[0].value("_slim", Json())))) {
      for (Json& old : list) {
        if (!old.is_object()) continue;
        if (battle) slim_battle(old);
        old["_slim"] = 1;
      }
      if (trace_) trace_->rewritten.insert(type);
    }
    // This reference is good only until the list is trimmed, so slimming and marking come before
    // drop_oldest.
    Json& stored = list.emplace_back(take(record));
    if (battle) slim_battle(stored);
    stored["_slim"] = 1;
    appended(type);
    mark(type);
    drop_oldest(list, MAX_APPEND);
  }

  void append(const std::string& type, const Json& record, size_t keep) {
    Json& list = member(other_, type, Json::array());
    list.push_back(take(record));
    appended(type);
    mark(type);
    drop_oldest(list, keep);
  }

  Json& records_;
  Json& other_;
  // Null when the caller wants no trace; changed_ and index_ may be null in the same way.
  MergeTrace* trace_;
  std::set<std::string>* changed_;
  KeyIndex* index_;
  const bool own_;  // the records may be moved from (see take)
  std::string last_marked_;
  std::string touched_type_;
  std::vector<std::string>* touched_ = nullptr;  // trace_->keys[touched_type_]
  std::string object_type_;
  Json* type_object_ = nullptr;  // records_[object_type_]
};

Counts run(Json& state, const Json& records, MergeTrace* trace, std::set<std::string>* changed, KeyIndex* index,
           bool own_records = false) {
  Counts counts;
  // One Merger per call, as its cached pointers hold only while nothing else alters the state.
  Merger merger(state, trace, changed, index, own_records);
  if (records.is_array()) {
    for (const Json& r : records) merger.item(r, counts);
  } else {
    merger.item(records, counts);
  }
  return counts;
}

}  // namespace

// Has both parts from the start, so a merge into it adds no members at the top level.
Json empty_state() {
  Json s = Json::object();
  s["updated_at"] = nullptr;
  s["records"] = Json::object();
  s["other"] = Json::object();
  return s;
}

std::string type_of(const Json& record) {
  auto it = record.find("type");
  if (it == record.end() || it->is_null()) return "unknown";
  if (it->is_string()) return it->get<std::string>();
  return json::compact(*it);
}

std::optional<std::string> key_of(const Json& record, const std::vector<std::string>& fields) {
  std::string key;
  bool first = true;
  for (const auto& field : fields) {
    auto it = record.find(field);
    if (it == record.end() || it->is_null()) return std::nullopt;
    if (!first) key += ':';
    first = false;
    if (it->is_string()) {
      key += it->get_ref<const std::string&>();
    } else if (it->is_number_integer()) {
      // The integer test is true for unsigned values too. They are read as such, since
      // 18446744073709551615 would print as -1 through int64_t.
      key += it->is_number_unsigned() ? fmt::to_string(it->get<uint64_t>()) : fmt::to_string(it->get<int64_t>());
    } else {
      key += json::compact(*it);
    }
  }
  return key;
}

// Returns quietly at any missing or oddly shaped level, and erasing an absent name does nothing,
// so slimming twice is harmless.
void slim_battle(Json& record) {
  if (!record.is_object()) return;
  auto journal = record.find("journal");
  if (journal == record.end() || !journal->is_object()) return;
  for (const char* side : {"initiator_fleet_data", "target_fleet_data"}) {
    auto data = journal->find(side);
    if (data == journal->end() || !data->is_object()) continue;
    data->erase("deployed_fleets");
    data->erase("deployed_fleet");
  }
}

// The extra nullptr argument picks this overload; by value alone it would be ambiguous with the
// in-place form.
Json slim_battle(Json record, std::nullptr_t) {
  slim_battle(record);
  return record;
}

std::optional<size_t> KeyIndex::find(const std::string& type, const Json& object, const std::string& key) {
  auto& index = by_type_[type];
  const Entries& e = entries(object);
  // Differing sizes show that the index is new, was dropped or missed a change, and it is rebuilt
  // in one pass.
  if (index.size() != e.size()) {
    index.clear();
    index.reserve(e.size());
    for (size_t i = 0; i < e.size(); ++i) index.emplace(e[i].first, i);
  }
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  // A stale index (the object changed behind it) falls back to a scan and a rebuild next time.
  if (it->second >= e.size() || e[it->second].first != key) {
    index.clear();
    return linear_find(object, key);
  }
  return it->second;
}

void KeyIndex::added(const std::string& type, const std::string& key, size_t position) {
  // Called after the entry was appended, this keeps both sizes equal; otherwise each insert would
  // cost the next lookup a full rebuild.
  by_type_[type].emplace(key, position);
}

// Every position after the erased entry is now one too high, so the whole type is dropped.
void KeyIndex::erased(const std::string& type) { by_type_.erase(type); }

Counts merge(Json& state, const Json& records, std::set<std::string>* changed) {
  return run(state, records, nullptr, changed, nullptr);
}

Counts merge(Json& state, const Json& records, MergeTrace& trace, KeyIndex* index) {
  return run(state, records, &trace, nullptr, index);
}

Counts merge(Json& state, Json&& records, MergeTrace& trace, KeyIndex* index) {
  // The named parameter binds as a const reference in run, so the flag is what carries the
  // permission to move.
  return run(state, records, &trace, nullptr, index, /*own_records=*/true);
}

bool convert_unslimmed(const std::string& type, Json& list) {
  if (!list.is_array()) return false;
  bool any = false;
  for (Json& old : list) {
    // The object test comes first, because value throws on anything else.
    if (!old.is_object() || json::truthy(old.value("_slim", Json()))) continue;
    if (type == "battlelog") slim_battle(old);
    old["_slim"] = 1;
    any = true;
  }
  return any;
}

Json as_records(Json payload) {
  // An empty array stays empty, while null becomes a list of one null, which a merge skips as it
  // is no object.
  if (payload.is_array()) return payload;
  Json list = Json::array();
  list.push_back(std::move(payload));
  return list;
}

bool same_json(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    const Entries& x = entries(a);
    const Entries& y = entries(b);
    // With equal sizes and unique keys, finding each member of a in b is enough; b can't hold an
    // extra one.
    if (x.size() != y.size()) return false;
    // Members in the same order are compared side by side; from the first one out of place on,
    // each is looked up by key.
    size_t i = 0;
    for (; i < x.size() && x[i].first == y[i].first; ++i)
      if (!same_json(x[i].second, y[i].second)) return false;
    // For a, b, c against a, c, b, only the first pair is compared side by side; b and c are
    // looked up.
    for (; i < x.size(); ++i) {
      auto other = b.find(x[i].first);
      if (other == b.end() || !same_json(x[i].second, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!same_json(a[i], b[i])) return false;
    return true;
  }
  // Numbers compare by value here, so 1 equals 1.0; values of unlike kinds are unequal.
  return a == b;
}

std::string render_counts(const Counts& counts) {
  // A batch with no objects in it also ends here, since only objects are counted.
  if (counts.empty()) return "no records";
  std::string out;
  for (const auto& [type, n] : counts) {
    if (!out.empty()) out += ", ";
    out += fmt::format("{}={}", type, n);
  }
  return out;
}

}  // namespace quenlow::receiver
