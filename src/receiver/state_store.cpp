/*
 * Keeps the merged account state in one process-wide memory copy, mirrored in a JSON file, beside
 * a rotating log of batches from which it can be derived again. A post goes through ingest: log
 * append, merge into the copy that current_state hands out and, if anything changed, a save. The
 * cached text and key index describe that copy, so code that replaces or distrusts it clears both.
 * Callers of current_state and store_state hold state_mutex; ingest, status, rebuild and
 * reset_memory lock it themselves and must not be called under it.
 */
#include "receiver/state_store.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "platform/files.h"
#include "receiver/state_text.h"
#include "util/files.h"

namespace quenlow::receiver {

namespace fs = std::filesystem;

namespace {

// The in-memory copy and what is kept beside it; all guarded by state_mutex().
struct Memory {
  bool held = false;
  Json state;
  // Stamp of the state file when it was last loaded or saved; a mismatch makes current_state read
  // it again.
  files::Stamp fp;
  StateText text;   // cached pieces of the state's file text
  KeyIndex index;   // key lookups into records[type]
  bool log_checked = false;  // the live log's tail was checked for a torn line
};

Memory& memory() {
  static Memory m;
  return m;
}

const paths::Paths& paths() { return paths::get(); }

fs::path rotated(int n) { return paths().SYNC_LOG.parent_path() / fmt::format("sync_log.{}.jsonl", n); }

void write_state_text(const std::string& text) {
  files::write_atomic(paths().STATE_FILE, text, paths().DATA / "state.tmp");
}

// Writes the in-memory copy after a merge, re-serialising only what the trace touched.
void save_current(const MergeTrace& trace) {
  Memory& m = memory();
  try {
    write_state_text(m.text.build(m.state, &trace));
  } catch (...) {
    // The memory copy is ahead of the file now; the next successful save writes it whole.
    m.text.reset();
    throw;
  }
  // Taken after the write, so current_state does not mistake this process's own save for a foreign
  // change.
  m.fp = files::stamp(paths().STATE_FILE);
}

}  // namespace

std::mutex& state_mutex() {
  static std::mutex mutex;
  return mutex;
}

Json load_state() {
  const fs::path& file = paths().STATE_FILE;
  auto text = files::read(file);
  if (!text) {
    // Only a file known to be absent counts as an empty state. One that exists but can't be read
    // must throw, or the next save would replace it with nearly nothing.
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) return empty_state();
    throw StateUnreadable(fmt::format("can't read {}", files::utf8(file)));
  }
  Json parsed = json::try_parse(*text);
  if (parsed.is_discarded() || !parsed.is_object())
    throw StateUnreadable(fmt::format("{} is not a JSON object", files::utf8(file)));
  // Starting from the empty state supplies parts the file lacks. Only updated_at, records and
  // other are carried over; further top-level members are dropped.
  Json state = empty_state();
  if (auto it = parsed.find("updated_at"); it != parsed.end()) state["updated_at"] = std::move(*it);
  for (const char* part : {"records", "other"}) {
    auto it = parsed.find(part);
    if (it == parsed.end()) continue;
    if (!it->is_object()) throw StateUnreadable(fmt::format("{} has a broken `{}`", files::utf8(file), part));
    state[part] = std::move(*it);
  }
  for (auto it = state["other"].begin(); it != state["other"].end(); ++it)
    if (APPEND_ONLY.count(it.key())) convert_unslimmed(it.key(), it.value());
  return state;
}

void save_state(const Json& state) { write_state_text(json::compact(state)); }

Json& current_state() {
  Memory& m = memory();
  // The stamp is taken before the load: if the file is replaced while it is being read, the old
  // stamp won't match next time and it is read again.
  const files::Stamp fp = files::stamp(paths().STATE_FILE);
  if (!m.held || fp != m.fp) {
    m.held = false;
    m.text.reset();
    m.index.clear();
    m.state = load_state();
    m.fp = fp;
    m.held = true;
  }
  return m.state;
}

void store_state(Json state) {
  Memory& m = memory();
  // Writes first: if that throws, the memory copy and its caches stay as they were.
  save_state(state);
  m.state = std::move(state);
  m.held = true;
  m.text.reset();
  m.index.clear();
  m.fp = files::stamp(paths().STATE_FILE);
}

void reset_memory() {
  std::lock_guard lock(state_mutex());
  Memory& m = memory();
  m.held = false;
  m.state = Json();
  m.text.reset();
  m.index.clear();
  m.log_checked = false;
}

void rotate_log() {
  const fs::path& live = paths().SYNC_LOG;
  std::error_code ec;
  const auto size = fs::file_size(live, ec);
  if (ec || size <= LOG_MAX_BYTES) return;
  // Oldest first, as each rename replaces its target: moving the live log first would overwrite .1
  // before it became .2. When .2 exists, the previous .3 is lost here.
  if (fs::exists(rotated(2))) fs::rename(rotated(2), rotated(3));
  if (fs::exists(rotated(1))) fs::rename(rotated(1), rotated(2));
  fs::rename(live, rotated(1));
}

std::string log_line(const std::string& received_at, const std::string& path, const Json& prime,
                     const Json& payload) {
  // Written piecewise so a large payload is not copied into a wrapper object first.
  std::string line = "{\"received_at\": ";
  line += json::spaced(Json(received_at));
  line += ", \"path\": ";
  line += json::spaced(Json(path));
  line += ", \"prime\": ";
  line += json::spaced(prime);
  line += ", \"payload\": ";
  line += json::spaced(payload);
  line += "}\n";
  return line;
}

// Reads backwards in 64 KiB chunks until it finds a newline, then cuts after it. With 150000 bytes
// the first chunk starts at 84464; a last newline at index 100 in it gives a new size of 84464 +
// 100 + 1 = 84565. Without a newline anywhere the log is cut to 0 bytes.
void repair_log_tail() {
  const fs::path& live = paths().SYNC_LOG;
  std::error_code ec;
  const uintmax_t size = fs::file_size(live, ec);
  if (ec || size == 0) return;
  std::ifstream in(live, std::ios::binary);
  if (!in) return;
  constexpr uintmax_t kChunk = 64 * 1024;
  uintmax_t end = size;
  std::string buf;
  bool last = true;
  while (end > 0) {
    const uintmax_t start = end > kChunk ? end - kChunk : 0;
    buf.resize(static_cast<size_t>(end - start));
    in.seekg(static_cast<std::streamoff>(start));
    if (!in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) return;
    if (last && buf.back() == '\n') return;  // the log ends with a whole line
    last = false;
    const auto nl = buf.rfind('\n');
    if (nl != std::string::npos) {
      end = start + nl + 1;
      break;
    }
    end = start;
  }
  in.close();
  platform::resize_file(live, end);
  spdlog::warn("sync log: cut off an unfinished last line ({} bytes) left by an interrupted write", size - end);
}

void append_log(std::string_view line) {
  Memory& m = memory();
  const fs::path& live = paths().SYNC_LOG;
  // The flag is set after the repair, so a repair that throws is tried again on the next append.
  if (!m.log_checked) {
    repair_log_tail();
    m.log_checked = true;
  }
  std::error_code ec;
  const bool existed = fs::exists(live, ec);
  const uintmax_t before = existed ? fs::file_size(live, ec) : 0;
  try {
    files::append(live, line);
  } catch (...) {
    // Cut back to the last whole line, so a failed append leaves no partial line behind.
    std::error_code ignored;
    if (fs::is_regular_file(live, ignored)) {
      // With `ec` set the earlier length is unknown, and cutting to it could destroy good lines.
      if (existed && !ec) {
        try {
          platform::resize_file(live, before);
        } catch (const std::exception&) {
          // The append's own error is the one to report.
        }
      } else if (!existed) {
        fs::remove(live, ignored);
      }
    }
    throw;
  }
}

IngestResult ingest(Json payload, const std::string& path, const Json& prime, const std::string& received_at) {
  // Built before the payload is moved into merge, and outside the lock so that serialising a large
  // batch holds up no other request.
  const std::string line = log_line(received_at, path, prime, payload);
  std::lock_guard lock(state_mutex());
  rotate_log();
  append_log(line);
  Memory& m = memory();
  // Fetched after the append: if the file is unreadable, this throws with the batch already
  // logged.
  Json& state = current_state();
  MergeTrace trace;
  IngestResult result;
  try {
    result.counts = merge(state, std::move(payload), trace, &m.index);
  } catch (...) {
    // A half-merged copy must not be written or built on: read the file again next time.
    m.held = false;
    m.text.reset();
    m.index.clear();
    throw;
  }
  result.changed = !trace.changed.empty();
  if (result.changed) {
    state["updated_at"] = received_at;
    save_current(trace);
  }
  return result;
}

Json status() {
  std::lock_guard lock(state_mutex());
  const Json& state = current_state();
  Json counts = Json::object();
  for (auto it = state["records"].begin(); it != state["records"].end(); ++it)
    counts[it.key()] = it.value().size();
  Json out = Json::object();
  out["ok"] = true;
  out["updated_at"] = state["updated_at"];
  out["counts"] = std::move(counts);
  return out;
}

std::string rebuild() {
  Json state = empty_state();
  int64_t batches = 0;
  // Oldest log first, so that merges run in the order the batches arrived. The state is built in a
  // local and stored after the last line, which is why a bad line leaves the file untouched.
  for (const fs::path& file : {rotated(3), rotated(2), rotated(1), paths().SYNC_LOG}) {
    std::error_code ec;
    if (!fs::exists(file, ec)) continue;
    auto text = files::read(file);
    if (!text) throw std::runtime_error(fmt::format("can't read {}", files::utf8(file)));
    size_t pos = 0;
    int64_t number = 0;
    while (pos < text->size()) {
      size_t nl = text->find('\n', pos);
      // A last line without a newline is still taken; `pos` then becomes size + 1 and ends the
      // loop.
      if (nl == std::string::npos) nl = text->size();
      const std::string_view raw(text->data() + pos, nl - pos);
      pos = nl + 1;
      ++number;
      if (raw.find_first_not_of(" \t\r\f\v") == std::string_view::npos) continue;
      Json entry = json::try_parse(raw);
      if (entry.is_discarded())
        throw std::runtime_error(fmt::format("{} line {} is not valid JSON; state.json was left as it was",
                                             files::utf8(file), number));
      const bool object = entry.is_object();
      // An entry without a payload merges null, yet it still counts as a batch and sets
      // updated_at.
      merge(state, object && entry.contains("payload") ? entry["payload"] : Json());
      state["updated_at"] = object ? entry.value("received_at", Json()) : Json();
      ++batches;
    }
  }
  {
    std::lock_guard lock(state_mutex());
    store_state(state);
  }
  Counts stored;
  for (auto it = state["records"].begin(); it != state["records"].end(); ++it)
    stored.emplace_back(it.key(), static_cast<int64_t>(it.value().size()));
  return fmt::format("rebuilt state from {} batches: {}", batches, render_counts(stored));
}

}  // namespace quenlow::receiver
