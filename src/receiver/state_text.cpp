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

template <typename Pieces>
void append_joined(char open, const Pieces& pieces, char close, std::string& out) {
  size_t size = 2;
  for (const auto& p : pieces) size += p.size() + 1;
  out.reserve(out.size() + size);
  out += open;
  bool first = true;
  for (const auto& p : pieces) {
    if (!first) out += ',';
    first = false;
    out += p;
  }
  out += close;
}

// A record's piece, written over the old one so its room is reused.
void write_piece(const std::string& key, const Json& value, std::string& piece) {
  piece.clear();
  append_quoted(key, piece);
  piece += ':';
  json::append_compact(value, piece);
}

}  // namespace

void StateText::reset() {
  primed_ = false;
  record_spans_.clear();
  other_spans_.clear();
  record_texts_.clear();
  element_texts_.clear();
}

bool StateText::copy_previous(const Spans& previous, const std::string& name) {
  const auto span = previous.find(name);
  if (span == previous.end()) return false;
  out_.append(last_, span->second.at, span->second.size);
  return true;
}

void StateText::record_section(const std::string& type, const Json& object, const MergeTrace* trace,
                               const Spans& previous) {
  auto cached = record_texts_.find(type);
  if (trace && !trace->changed.count(type) && cached != record_texts_.end() && copy_previous(previous, type)) return;
  if (!object.is_object()) {
    record_texts_.erase(type);
    return json::append_compact(object, out_);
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
        write_piece(key, members[at->second].second, texts.pieces[at->second]);
      }
    }
    for (size_t i = texts.pieces.size(); !whole && i < count; ++i) {
      const auto& [key, value] = members[i];
      if (!texts.position.emplace(key, i).second) whole = true;
      else write_piece(key, value, texts.pieces.emplace_back());
    }
  }
  if (whole) {
    // Keys moved: lay the pieces out again, keeping the text of every record the batch left alone.
    std::unordered_set<std::string> touched;
    if (trace)
      if (auto t = trace->keys.find(type); t != trace->keys.end()) touched.insert(t->second.begin(), t->second.end());
    RecordPieces fresh;
    fresh.pieces.reserve(count);
    fresh.position.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const auto& [key, value] = members[i];
      auto old = trace ? texts.position.find(key) : texts.position.end();
      const bool keep = old != texts.position.end() && old->second < texts.pieces.size() && !touched.count(key);
      if (keep) fresh.pieces.push_back(std::move(texts.pieces[old->second]));
      else write_piece(key, value, fresh.pieces.emplace_back());
      fresh.position.emplace(key, i);
    }
    texts = std::move(fresh);
  }
  append_joined('{', texts.pieces, '}', out_);
}

void StateText::other_section(const std::string& name, const Json& value, const MergeTrace* trace,
                              const Spans& previous) {
  const bool had_section = previous.count(name) > 0;
  if (trace && !trace->changed.count(name) && copy_previous(previous, name)) return;
  if (!value.is_array()) {
    element_texts_.erase(name);
    return json::append_compact(value, out_);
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
  append_joined('[', texts, ']', out_);
}

const std::string& StateText::build(const Json& state, const MergeTrace* trace) {
  if (!primed_) trace = nullptr;
  if (!trace) reset();
  // The previous text is kept to copy untouched sections from; both buffers keep their room, so a
  // batch into a state of megabytes allocates nothing large.
  std::swap(out_, last_);
  out_.clear();
  out_.reserve(last_.size() + 4096);
  const Spans previous_records = std::move(record_spans_);
  const Spans previous_other = std::move(other_spans_);
  record_spans_.clear();
  other_spans_.clear();

  out_ += '{';
  bool first_member = true;
  for (auto member = state.begin(); member != state.end(); ++member) {
    if (!first_member) out_ += ',';
    first_member = false;
    const std::string& name = member.key();
    const Json& value = member.value();
    append_quoted(name, out_);
    out_ += ':';
    if ((name == "records" || name == "other") && value.is_object()) {
      const bool records = name == "records";
      Spans& spans = records ? record_spans_ : other_spans_;
      out_ += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out_ += ',';
        first = false;
        append_quoted(it.key(), out_);
        out_ += ':';
        const size_t at = out_.size();
        if (records) record_section(it.key(), it.value(), trace, previous_records);
        else other_section(it.key(), it.value(), trace, previous_other);
        spans[it.key()] = Span{at, out_.size() - at};
      }
      out_ += '}';
      // Forget the pieces of types the state no longer has.
      if (records) std::erase_if(record_texts_, [&](const auto& t) { return !spans.count(t.first); });
      else std::erase_if(element_texts_, [&](const auto& t) { return !spans.count(t.first); });
    } else {
      json::append_compact(value, out_);
    }
  }
  out_ += '}';
  primed_ = true;
  return out_;
}

}  // namespace quenlow::receiver
