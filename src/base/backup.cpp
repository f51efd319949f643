/*
 * Packs the JSON files of a folder into one ZIP held in memory. export_zip passes the list from
 * backup_names to zip_files, which reads each file whole before the archive is written.
 */
#include "base/backup.h"

#include <algorithm>
#include <system_error>

#include "util/files.h"
#include "util/zip.h"

namespace quenlow::backup {

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string& text, std::string_view end) {
  // The size check must come first: for a shorter text the subtraction would wrap round.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::vector<std::string> backup_names(const fs::path& data_dir) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(data_dir, ec), end;
  // The error_code forms don't throw on a listing error; one part-way ends the loop and keeps the
  // names found so far.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // symlink_status: a link is not followed out of the data folder.
    if (!fs::is_regular_file(it->symlink_status(type_ec)) || type_ec) continue;
    const std::string name = files::utf8(it->path().filename());
    if ((ends_with(name, ".json") || ends_with(name, ".jsonl")) && zip::storable_name(name)) names.push_back(name);
  }
  // Directory order is unspecified, so sorting is what makes the order repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string zip_files(const fs::path& data_dir, const std::vector<std::string>& names) {
  std::vector<zip::Entry> entries;
  for (const std::string& name : names) {
    auto text = files::read(data_dir / files::from_utf8(name));
    if (text) entries.push_back({name, std::move(*text)});
  }
  return zip::write(entries);
}

std::string export_zip(const fs::path& data_dir) { return zip_files(data_dir, backup_names(data_dir)); }

}  // namespace quenlow::backup
