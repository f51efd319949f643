/*
 * Builds the compact JSON text of the state, reusing the previous text for whatever a merge left
 * alone. build walks the state once: untouched sections are copied whole from the last text,
 * touched record types piece by piece through record_section, and touched lists from cached
 * element texts through other_section. The trace must name each change since the last build,
 * because a change it leaves out is copied in its old form. If build throws, the caches may be
 * half updated, so the caller must call reset before the next build.
 */
#include "receiver/state_text.h"

#include <algorithm>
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

}  // namespace

// Forgets what the cached pieces describe; the next build then ignores its trace and writes the
// state whole. out_ and last_ keep their memory.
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

// Writes one `"key":value` piece and records its place relative to the section's `{`, so the
// numbers stay valid when the section moves within the text. In `{"a":5,"b":6}` the pieces are at
// 1 and 7, both of size 5.
void StateText::write_piece(const std::string& key, const Json& value, size_t section, RecordPieces& into) {
  into.at.push_back(out_.size() - section);
  append_quoted(key, out_);
  out_ += ':';
  json::append_compact(value, out_);
  into.size.push_back(out_.size() - section - into.at.back());
}

// Copies pieces first to last - 1 in one append, with the commas between them, then shifts their
// offsets. For pieces at 1, 7 and 13 of size 5, copying the last two takes 13 + 5 - 7 = 11 bytes;
// if they land at 9, their new offsets are 9 and 15.
void StateText::copy_pieces(const RecordPieces& from, const char* text, size_t first, size_t last, size_t section,
                            RecordPieces& into) {
  if (first == last) return;
  const size_t begin = from.at[first];
  const size_t shift = out_.size() - section;  // where the run lands, in the new section
  out_.append(text + begin, from.at[last - 1] + from.size[last - 1] - begin);
  for (size_t i = first; i < last; ++i) {
    into.at.push_back(from.at[i] - begin + shift);
    into.size.push_back(from.size[i]);
  }
}

void StateText::record_section(const std::string& type, const Json& object, const MergeTrace* trace,
                               const Spans& previous) {
  auto cached = record_texts_.find(type);
  const auto span = previous.find(type);
  // Old text can be used only if there is a trace, cached pieces and a span for this type; lacking
  // one of them, the section is written anew.
  const bool known = trace && cached != record_texts_.end() && span != previous.end();
  if (known && !trace->changed.count(type)) return (void)copy_previous(previous, type);
  if (!object.is_object()) {
    record_texts_.erase(type);
    return json::append_compact(object, out_);
  }
  // The ordered object is a vector of pairs underneath: positions are what the pieces follow.
  const auto& object_members = object.get_ref<const Json::object_t&>();
  const auto* members = object_members.data();
  const size_t count = object_members.size();
  RecordPieces old = known ? std::move(cached->second) : RecordPieces{};
  const char* old_text = known ? last_.data() + span->second.at : nullptr;
  const size_t old_count = old.at.size();
  const std::vector<std::string>* touched_keys = nullptr;
  if (known)
    if (auto t = trace->keys.find(type); t != trace->keys.end()) touched_keys = &t->second;

  // Usually the batch changed records in place and appended new ones: then the old text is copied
  // in runs between the changed records. A key that moved (a deletion shifts what follows) or a
  // state without earlier text lays every piece out again.
  std::vector<size_t> rewrite;
  // In place means each old key keeps its index. With old keys a, b, c, changing b and adding d
  // gives rewrite = {1}: a is copied, b written, c copied, d written. Fewer members than before
  // rules it out at once.
  bool in_place = known && count >= old_count;
  if (in_place && touched_keys) {
    for (const auto& key : *touched_keys) {
      auto at = old.position.find(key);
      if (at == old.position.end()) continue;  // a new key: appended below
      if (at->second >= count || members[at->second].first != key) {
        in_place = false;
        break;
      }
      rewrite.push_back(at->second);
    }
  }
  // An old key found among the appended ones has moved, so the old runs no longer fit.
  for (size_t i = old_count; in_place && i < count; ++i) in_place = !old.position.count(members[i].first);

  RecordPieces fresh;
  fresh.at.reserve(count);
  fresh.size.reserve(count);
  const size_t section = out_.size();
  out_ += '{';
  if (in_place) {
    // Runs are copied in ascending order, and a key touched twice must be written once.
    std::sort(rewrite.begin(), rewrite.end());
    rewrite.erase(std::unique(rewrite.begin(), rewrite.end()), rewrite.end());
    size_t next = 0;  // the first old piece not yet written
    auto copy_run = [&](size_t last) {
      if (next >= last) return;
      if (next > 0) out_ += ',';
      copy_pieces(old, old_text, next, last, section, fresh);
    };
    for (const size_t i : rewrite) {
      copy_run(i);
      if (i > 0) out_ += ',';
      write_piece(members[i].first, members[i].second, section, fresh);
      next = i + 1;
    }
    copy_run(old_count);
    for (size_t i = old_count; i < count; ++i) {
      if (i > 0) out_ += ',';
      // The old key map is extended and handed on, so an in-place update avoids rebuilding it for
      // each record.
      old.position.emplace(members[i].first, i);
      write_piece(members[i].first, members[i].second, section, fresh);
    }
    fresh.position = std::move(old.position);
  } else {
    std::unordered_set<std::string> touched;
    if (touched_keys) touched.insert(touched_keys->begin(), touched_keys->end());
    fresh.position.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const auto& [key, value] = members[i];
      if (i > 0) out_ += ',';
      auto was = known ? old.position.find(key) : old.position.end();
      // An untouched key is copied from wherever it stood before; one that is new or touched is
      // written from its value.
      if (was != old.position.end() && was->second < old_count && !touched.count(key)) {
        copy_pieces(old, old_text, was->second, was->second + 1, section, fresh);
      } else {
        write_piece(key, value, section, fresh);
      }
      fresh.position.emplace(key, i);
    }
  }
  out_ += '}';
  record_texts_[type] = std::move(fresh);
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
    // Capped at the array's size so that `kept` can't wrap below zero.
    added = std::min(a == trace->appended.end() ? size_t{0} : a->second, size);
    const size_t kept = size - added;
    // Old elements only ever leave from the front, so the cached tail is still in place.
    if (texts.size() < kept) {
      reuse = false;
    } else {
      // With 5 cached texts, 2 appended and 6 elements now, kept is 4: one text leaves the front
      // and elements 4 and 5 are serialised below.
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
  // A trace describes changes against an earlier text; with none there, it means nothing and the
  // build starts from scratch.
  if (!primed_) trace = nullptr;
  if (!trace) reset();
  // The previous text is kept to copy untouched sections from; both buffers keep their room, so a
  // batch into a state of megabytes allocates nothing large.
  std::swap(out_, last_);
  out_.clear();
  out_.reserve(last_.size() + 4096);
  // The old spans belong to last_ after the swap, while the sections fill new ones for out_.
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
        // Measured after the key and colon, so the span covers the value alone and copy_previous
        // can follow a freshly written key.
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
