/*
 * Appends progress snapshots to history.jsonl, one JSON object per line, and remembers the last
 * one so that the file needn't be read on each call. The live path compares the incoming state
 * with that last snapshot and writes when enough has changed. The backfill path rebuilds past
 * states by merging the sync logs from oldest to newest, and does so only while no history file
 * exists. Both paths write and update the remembered snapshot under one mutex, keeping file and
 * memory in step.
 */
#include "watcher/history.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/paths.h"
#include "receiver/merge.h"
#include "util/files.h"
#include "views/history/history.h"

namespace quenlow::history {

namespace {

std::mutex g_mutex;                 // one recorder at a time; guards g_last
std::optional<Json> g_last;         // the last snapshot written or read; empty until looked up
bool g_last_read = false;           // whether g_last reflects the file yet

std::filesystem::path history_file() { return paths::get().DATA / "history.jsonl"; }

// The last non-blank line of the file's last 8192 bytes, parsed; nothing when missing or broken.
std::optional<Json> read_last() {
  std::ifstream in(history_file(), std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A file of 10000 bytes is read from offset 1808, a file of 8192 or less from its start. The
  // last line must fit in this window to be read whole.
  const std::streamoff from = std::max<std::streamoff>(0, size - 8192);
  in.seekg(from);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
  const size_t start = tail.rfind('\n');
  Json last = json::try_parse(start == std::string::npos ? tail : tail.substr(start + 1));
  if (!last.is_object()) return std::nullopt;
  return last;
}

// Appends whole lines; after a torn last line (a crash in the middle of an append) the new ones start on a
// line of their own.
void append_lines(const std::string& lines) {
  const auto file = history_file();
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      in.seekg(0, std::ios::end);
      // An empty file has no last byte to look at, and needs no line break before its first line.
      if (in.tellg() > 0) {
        in.seekg(-1, std::ios::end);
        char c = 0;
        in.get(c);
        if (c != '\n') text = "\n";
      }
    }
  }
  text += lines;
  std::filesystem::create_directories(file.parent_path());
  files::append(file, text);
}

// "2026-12-15T11:22:05.123456+00:00" as Unix seconds; nothing when it isn't such a time.
std::optional<int64_t> unix_of(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return std::nullopt;
  // Days, hours and minutes are summed as seconds: 1970-01-02T00:01:05 gives 86400 + 0 + 60 + 5 =
  // 86465. The fraction and the offset after the seconds aren't read, so the time counts as UTC.
  return static_cast<int64_t>(sys_days{ymd}.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}

size_t record_count(const Json& state, const char* type) {
  const Json& recs = json::field(json::field(state, "records"), type);
  return recs.is_object() ? recs.size() : 0;
}

}  // namespace

bool maybe_record(const data::Catalog& cat, const Json& state, int64_t now) {
  std::lock_guard lock(g_mutex);
  const Json& updated = json::field(state, "updated_at");
  if (updated.is_null()) return false;
  // A flag apart from g_last, because an empty g_last can also mean that the file was read and
  // held no usable snapshot; without it such a file would be read again on each call.
  if (!g_last_read) {
    g_last = read_last();
    g_last_read = true;
  }
  if (g_last && json::field(*g_last, "synced_at") == updated) return false;
  Json snap = data::progress_snapshot(cat, state, now);
  if (g_last) {
    const Json& t = json::field(*g_last, "t");
    const double since = static_cast<double>(now) - (t.is_number() ? t.get<double>() : 0.0);
    // Skipped only when the gap is short and the reputation is unchanged. g_last stays as it is
    // then, so the gap keeps counting from the last snapshot written. A last snapshot without a
    // numeric `t` counts as taken at 0.
    if (since < data::HISTORY_MIN_GAP && json::field(*g_last, "rep") == snap["rep"]) return false;
  }
  append_lines(json::compact(snap) + "\n");
  // Set after the append: should that throw, g_last still holds the older snapshot and a later
  // call can try again.
  g_last = std::move(snap);
  return true;
}

size_t backfill(const data::Catalog& cat) {
  std::error_code ec;
  // Even an empty history file ends the backfill here, so existing history is never mixed with
  // replayed entries.
  if (std::filesystem::exists(history_file(), ec)) return 0;
  std::vector<Json> snapshots;
  try {
    Json state = receiver::empty_state();
    std::string last_hour;
    const auto log = paths::get().SYNC_LOG;
    std::vector<std::filesystem::path> logs;
    // Highest number first and the unnumbered log last, because merge builds each state on the one
    // before it.
    for (int n = 3; n >= 1; --n) logs.push_back(log.parent_path() / fmt::format("sync_log.{}.jsonl", n));
    logs.push_back(log);
    for (const auto& file : logs) {
      std::ifstream in(file, std::ios::binary);
      if (!in) continue;
      std::string line;
      while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Json entry = json::try_parse(line);
        if (!entry.is_object()) continue;
        const Json& received = json::field(entry, "received_at");
        if (!received.is_string()) continue;
        receiver::merge(state, receiver::as_records(std::move(entry["payload"])));
        const std::string at = received.get<std::string>();
        state["updated_at"] = at;
        // The first 13 characters reach to the hour: "2026-12-15T11:22:05" gives "2026-12-15T11".
        const std::string hour = at.substr(0, 13);
        // The entry is already merged at this point, so skipped ones still count towards later
        // snapshots. Both record types need at least 51 records. last_hour moves only when a
        // snapshot is stored, so an hour that starts out incomplete can still give one from a
        // later entry.
        if (hour == last_hour || record_count(state, "resource") <= 50 || record_count(state, "mission") <= 50) continue;
        const auto t = unix_of(at);
        if (!t) continue;
        snapshots.push_back(data::progress_snapshot(cat, state, *t));
        last_hour = hour;
      }
    }
  } catch (const std::exception& e) {
    spdlog::error("Filling the progress history from the sync logs failed: {}", e.what());
    // Nothing has been written yet, so a failure leaves no partial history file behind.
    return 0;
  }
  if (snapshots.empty()) return 0;
  std::string lines;
  for (const Json& s : snapshots) lines += json::compact(s) + "\n";
  std::lock_guard lock(g_mutex);
  append_lines(lines);
  // The next maybe_record compares with the newest replayed snapshot without reading the file.
  g_last = snapshots.back();
  g_last_read = true;
  spdlog::info("Filled the progress history with {} snapshots from the sync logs", snapshots.size());
  return snapshots.size();
}

void forget() {
  std::lock_guard lock(g_mutex);
  g_last.reset();
  g_last_read = false;
}

}  // namespace quenlow::history
