#include "receiver/state_text.h"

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

std::string StateText::record_section(const std::string& type, const Json& object, const MergeTrace* trace) {
  if (trace && !trace->changed.count(type)) {
    if (auto it = record_sections_.find(type); it != record_sections_.end()) return it->second;
  }
  if (!object.is_object()) return json::compact(object);
  auto& texts = record_texts_[type];
  if (!trace) {
    texts.clear();
  } else if (auto touched = trace->keys.find(type); touched != trace->keys.end()) {
    for (const auto& key : touched->second) texts.erase(key);
  }
  std::string out;
  out.reserve(record_sections_[type].size() + 64);
  out += '{';
  bool first = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!first) out += ',';
    first = false;
    auto [text, fresh] = texts.try_emplace(it.key());
    if (fresh) {
      append_quoted(it.key(), text->second);
      text->second += ':';
      json::append_compact(it.value(), text->second);
    }
    out += text->second;
  }
  out += '}';
  return out;
}

std::string StateText::other_section(const std::string& name, const Json& value, const MergeTrace* trace) {
  if (trace && !trace->changed.count(name)) {
    if (auto it = other_sections_.find(name); it != other_sections_.end()) return it->second;
  }
  if (!value.is_array()) {
    element_texts_.erase(name);
    return json::compact(value);
  }
  auto& texts = element_texts_[name];
  const size_t size = value.size();
  size_t added = 0;
  bool reuse = trace && primed_ && !trace->rewritten.count(name) && other_sections_.count(name);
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
  return joined('[', texts, ']');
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
      std::unordered_map<std::string, std::string> fresh;
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        std::string section = records ? record_section(it.key(), it.value(), trace)
                                       : other_section(it.key(), it.value(), trace);
        out += quoted(it.key());
        out += ':';
        out += section;
        fresh.emplace(it.key(), std::move(section));
      }
      out += '}';
      sections = std::move(fresh);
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
