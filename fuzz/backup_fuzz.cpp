// The backup's file handling: a data folder of fuzzed file names and contents (with subfolders and
// links among them) exported as a ZIP archive. Checks: the archive reopens with libzip and holds
// exactly the regular .json and .jsonl files directly in the folder whose names an archive can hold,
// each under its name with its bytes, in name order; nothing else (no subfolder's file, no link, no
// other name).
//
// Input: parts separated by a NUL byte; each part is a kind byte, a name up to the first line end,
// then the content. Names lose their "/" (there is no folder in a name) and empty, "." and ".."
// names are dropped.
#include <unistd.h>

#include <algorithm>
#include <map>

#include "base/backup.h"
#include "fuzz/fuzz_support.h"
#include "util/json.h"
#include "util/zip.h"

using namespace quenlow;
namespace fs = std::filesystem;

namespace {

// Names the backup takes: .json or .jsonl, and text an archive entry can be named by (UTF-8 as the
// JSON writer checks it, no control characters, C1 included).
bool backed_up_name(const std::string& name) {
  auto ends = [&](std::string_view end) {
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (!ends(".json") && !ends(".jsonl")) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
  }
  try {
    (void)Json(name).dump();
  } catch (const Json::type_error&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = [] {
    fuzz::use_scratch_paths();
    const fs::path d = fuzz::scratch() / "backup";
    fs::create_directories(d);
    return d;
  }();
  fuzz::clear_folder(dir);

  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> expected;  // name -> bytes, sorted by name as the backup is
  std::string last_file;
  size_t start = 0;
  int parts = 0;
  while (start < all.size() && parts++ < 32) {
    size_t end = all.find('\0', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view part = all.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const uint8_t kind = static_cast<uint8_t>(part[0]) % 8;
    const size_t nl = part.find('\n', 1);
    std::string name(part.substr(1, nl == std::string_view::npos ? std::string_view::npos : nl - 1));
    const std::string_view content = nl == std::string_view::npos ? std::string_view() : part.substr(nl + 1);
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.size() > 200) name.resize(200);
    if (name.empty() || name == "." || name == "..") continue;
    const fs::path path = dir / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) continue;  // a name given twice keeps its first part

    if (kind == 6) {  // a subfolder with a file of the same content: never backed up
      fs::create_directory(path, ec);
      if (ec) continue;
      fuzz::write_file(path / "inner.json", content);
    } else if (kind == 7) {  // a link to the last file (or to nothing): never backed up
      if (::symlink(last_file.empty() ? "missing.json" : last_file.c_str(), path.c_str()) != 0) continue;
    } else {
      fuzz::write_file(path, content);
      last_file = name;
      if (backed_up_name(name)) expected[name] = std::string(content);
    }
  }

  std::string archive;
  try {
    archive = backup::export_zip(dir);
  } catch (const std::exception& e) {
    fuzz::fail(fmt::format("the export failed: {}", e.what()));
  }
  std::vector<zip::Entry> entries;
  try {
    entries = zip::read(archive);
  } catch (const std::exception& e) {
    fuzz::fail(fmt::format("the archive doesn't reopen: {}", e.what()));
  }
  FUZZ_CHECK(entries.size() == expected.size(), "the archive holds {} files, the folder {} to back up",
             entries.size(), expected.size());
  size_t i = 0;
  for (const auto& [name, bytes] : expected) {
    FUZZ_CHECK(entries[i].name == name, "entry {} is named \"{}\", expected \"{}\"", i, entries[i].name,
               name);
    FUZZ_CHECK(entries[i].data == bytes, "entry {} holds other bytes", name);
    ++i;
  }
  return 0;
}
