/*
 * Reads further JSON files from the folder of a given catalog, singly or a folder at a time,
 * without caching them; the folder reader passes each file through the single-file one, so both
 * report errors alike.
 */
#include "model/catalog_files.h"

#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "model/names.h"
#include "util/files.h"

namespace quenlow::data {

namespace fs = std::filesystem;

std::optional<Json> read_catalog_json(const Catalog& cat, const fs::path& rel) {
  const fs::path path = cat.dir / rel;
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  auto text = files::read(path);
  if (!text) throw std::runtime_error(fmt::format("can't read the catalog file {}", files::utf8(rel)));
  Json value = json::try_parse(*text);
  // try_parse marks bad text as a discarded value instead of throwing.
  if (value.is_discarded())
    throw std::runtime_error(fmt::format("the catalog file {} is not valid JSON", files::utf8(rel)));
  return value;
}

std::unordered_map<int64_t, Json> read_detail_folder(const Catalog& cat, std::string_view folder) {
  std::unordered_map<int64_t, Json> out;
  const fs::path dir = cat.dir / folder;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    auto value = read_catalog_json(cat, fs::path(folder) / path.filename());
    // The value is empty when the file vanished after being listed.
    if (!value || !value->is_object()) continue;
    if (auto id = as_int(json::field(*value, "id"))) out.insert_or_assign(*id, std::move(*value));
  }
  // A failed step ends the loop too, so this check keeps a partial listing from passing as
  // complete.
  if (ec) throw std::runtime_error(fmt::format("can't list the catalog folder {}: {}", folder, ec.message()));
  return out;
}

}  // namespace quenlow::data
