#include "receiver/state_text.h"

#include <unordered_set>

namespace quenlow::receiver {

namespace {

// `"key"` as the compact writer puts it. Keys are nearly always plain ids, which need no escaping.
void append_quoted(const std::string& key, std::string& out) {
  for (unsigned char c : key) {
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return json::append_compact(Json(key), out);
  }
  out += '"';
  out += key;
  out += '"';
}

std::string quoted(const std::string& key) {
  std::string out;
  append_quoted(key, out);
  return out;
}

template <typename Pieces>
std::string joined(char open, const Pieces& pieces, char close) {
  size_t size = 2;
  for (const auto& p : pieces) size += p.size() + 1;
  std::string out;
  out.reserve(size);
  out += open;
  bool first = true;
  for (const auto& p : pieces) {
    if (!first) out += ',';
    first = false;
    out += p;
  }
  out += close;
  return out;
}

}  // namespace

void StateText::reset() {
  primed_ = false;
  record_sections_.clear();
  other_sections_.clear();
  record_texts_.clear();
  element_texts_.clear();
}

namespace {

std::string record_piece(const std::string& key, const Json& value) {
  std::string text;
  append_quoted(key, text);
  text += ':';
  json::append_compact(value, text);
  return text;
}

}  // namespace

const std::string& StateText::record_section(const std::string& type, const Json& object, const MergeTrace* trace) {
  std::string& section = record_sections_[type];
  auto cached = record_texts_.find(type);
  if (trace && !trace->changed.count(type) && cached != record_texts_.end()) return section;
  if (!object.is_object()) {
    record_texts_.erase(type);
    return section = json::compact(object);
  }
  // The ordered object is a vector of pairs underneath: positions are what the pieces follow.
  const auto& object_members = object.get_ref<const Json::object_t&>();
  const auto* members = object_members.data();
  const size_t count = object_members.size();
  RecordPieces& texts = record_texts_[type];
  bool whole = !trace || cached == record_texts_.end() || texts.pieces.size() > count;
  if (!whole) {
    if (auto touched = trace->keys.find(type); touched != trace->keys.end()) {
      for (const auto& key : touched->second) {
        auto at = texts.position.find(key);
        if (at == texts.position.end()) continue;  // a new key: appended below
        // A key that moved or went away (a deletion shifts what follows): start over.
        if (at->second >= count || members[at->second].first != key) {
          whole = true;
          break;
        }
        texts.pieces[at->second] = record_piece(key, members[at->second].second);
      }
    }
    for (size_t i = texts.pieces.size(); !whole && i < count; ++i) {
      const auto& [key, value] = members[i];
      if (!texts.position.emplace(key, i).second) whole = true;
      else texts.pieces.push_back(record_piece(key, value));
    }
  }
  if (whole) {
    // Keys moved: lay the pieces out again, keeping the text of every record the batch left alone.
    const std::unordered_set<std::string>* touched = nullptr;
    if (trace)
      if (auto t = trace->keys.find(type); t != trace->keys.end()) touched = &t->second;
    RecordPieces fresh;
    fresh.pieces.reserve(count);
    fresh.position.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const auto& [key, value] = members[i];
      auto old = trace ? texts.position.find(key) : texts.position.end();
      const bool keep = old != texts.position.end() && old->second < texts.pieces.size() && !(touched && touched->count(key));
      fresh.pieces.push_back(keep ? std::move(texts.pieces[old->second]) : record_piece(key, value));
      fresh.position.emplace(key, i);
    }
    texts = std::move(fresh);
  }
  section = joined('{', texts.pieces, '}');
  return section;
}

const std::string& StateText::other_section(const std::string& name, const Json& value, const MergeTrace* trace) {
  auto known = other_sections_.find(name);
  const bool had_section = known != other_sections_.end();
  if (trace && !trace->changed.count(name) && had_section) return known->second;
  std::string& section = other_sections_[name];
  if (!value.is_array()) {
    element_texts_.erase(name);
    return section = json::compact(value);
  }
  auto& texts = element_texts_[name];
  const size_t size = value.size();
  size_t added = 0;
  bool reuse = trace && primed_ && !trace->rewritten.count(name) && had_section;
  if (reuse) {
    auto a = trace->appended.find(name);
    added = std::min(a == trace->appended.end() ? size_t{0} : a->second, size);
    const size_t kept = size - added;
    // Old elements only ever leave from the front, so the cached tail is still in place.
    if (texts.size() < kept) {
      reuse = false;
    } else {
      texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(texts.size() - kept));
    }
  }
  if (!reuse) {
    texts.clear();
    added = size;
  }
  for (size_t i = size - added; i < size; ++i) json::append_compact(value[i], texts.emplace_back());
  return section = joined('[', texts, ']');
}

std::string StateText::build(const Json& state, const MergeTrace* trace) {
  if (!primed_) trace = nullptr;
  if (!trace) {
    record_sections_.clear();
    other_sections_.clear();
    record_texts_.clear();
    element_texts_.clear();
  }
  std::string out;
  out.reserve(last_size_ + 4096);  // the text grows little between batches: one allocation
  out += '{';
  bool first_member = true;
  for (auto member = state.begin(); member != state.end(); ++member) {
    if (!first_member) out += ',';
    first_member = false;
    out += quoted(member.key());
    out += ':';
    const std::string& name = member.key();
    const Json& value = member.value();
    if ((name == "records" || name == "other") && value.is_object()) {
      const bool records = name == "records";
      auto& sections = records ? record_sections_ : other_sections_;
      std::vector<const std::string*> seen;
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        const std::string& section = records ? record_section(it.key(), it.value(), trace)
                                             : other_section(it.key(), it.value(), trace);
        out += quoted(it.key());
        out += ':';
        out += section;
        seen.push_back(&it.key());
      }
      out += '}';
      // Forget the sections of types the state no longer has.
      if (sections.size() != seen.size()) {
        std::unordered_map<std::string, std::string> kept;
        for (const std::string* key : seen) kept.emplace(*key, std::move(sections[*key]));
        sections = std::move(kept);
        if (records) std::erase_if(record_texts_, [&](const auto& t) { return !sections.count(t.first); });
      }
    } else {
      out += json::compact(value);
    }
  }
  out += '}';
  primed_ = true;
  last_size_ = out.size();
  return out;
}

}  // namespace quenlow::receiver
