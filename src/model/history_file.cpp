#include "model/history_file.h"

#include <fstream>
#include <mutex>

#include "base/paths.h"
#include "model/account.h"
#include "util/files.h"

namespace quenlow::data {

namespace {

// What was read of the file. Guarded by g_mutex.
std::mutex g_mutex;
std::filesystem::path g_file;
uintmax_t g_read = 0;       // bytes taken, always up to the end of a line
int64_t g_mtime = 0;
std::shared_ptr<const Json> g_list = std::make_shared<const Json>(Json::array());
uint64_t g_identity = new_identity();

void parse_lines(std::string_view text, Json& into) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    Json line = json::try_parse(text.substr(start, end - start));
    if (line.is_object()) into.push_back(std::move(line));
    start = end + 1;
  }
}

// The bytes of `file` from `offset` up to the last line feed (empty when none).
std::string read_from(const std::filesystem::path& file, uintmax_t offset) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(offset));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t last = text.rfind('\n');
  text.resize(last == std::string::npos ? 0 : last + 1);
  return text;
}

}  // namespace

std::shared_ptr<const Json> history_snapshots() { return history_current().list; }

HistoryRef history_current() {
  const std::filesystem::path file = paths::get().DATA / "history.jsonl";
  const files::Stamp stamp = files::stamp(file);
  std::lock_guard lock(g_mutex);
  if (!stamp.exists) {
    g_file = file;
    g_read = 0;
    g_mtime = 0;
    if (!g_list->empty()) {
      g_list = std::make_shared<const Json>(Json::array());
      g_identity = new_identity();
    }
    return {g_list, g_identity};
  }
  if (file == g_file && stamp.size == g_read && stamp.mtime_ns == g_mtime) return {g_list, g_identity};
  // Grown: read the new lines only. Anything else (another file, a shorter one) is read whole.
  const bool grown = file == g_file && stamp.size >= g_read && g_read > 0;
  const std::string text = read_from(file, grown ? g_read : 0);
  Json list = grown ? *g_list : Json::array();
  parse_lines(text, list);
  g_read = (grown ? g_read : 0) + text.size();
  g_file = file;
  // The stamp of a file whose last line is still being written is kept as "not read up to date", so the
  // rest of that line is read next time.
  g_mtime = g_read == stamp.size ? stamp.mtime_ns : 0;
  if (list.size() != g_list->size() || !grown) g_identity = new_identity();
  g_list = std::make_shared<const Json>(std::move(list));
  return {g_list, g_identity};
}

}  // namespace quenlow::data
