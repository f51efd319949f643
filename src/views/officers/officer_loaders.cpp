// The officer detail files, the ability texts and the shard sources file, kept for the catalog's life.
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "base/paths.h"
#include "model/catalog_memo.h"
#include "util/files.h"
#include "views/officers/officers.h"

namespace quenlow::data {

namespace fs = std::filesystem;
using json::field;

namespace {

// A catalog file that must be JSON when it is there; nothing when it isn't.
std::optional<Json> read_catalog_json(const fs::path& path, const fs::path& shown_as) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  auto text = files::read(path);
  if (!text) throw std::runtime_error(fmt::format("can't read the catalog file {}", files::utf8(shown_as)));
  Json value = json::try_parse(*text);
  if (value.is_discarded())
    throw std::runtime_error(fmt::format("the catalog file {} is not valid JSON", files::utf8(shown_as)));
  return value;
}

OfficerDetails load_details(const Catalog& cat) {
  OfficerDetails out;
  const fs::path dir = cat.dir / "officer";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    auto value = read_catalog_json(path, fs::path("officer") / path.filename());
    if (!value || !value->is_object()) continue;
    if (auto id = as_int(field(*value, "id"))) out.insert_or_assign(*id, std::move(*value));
  }
  if (ec) throw std::runtime_error(fmt::format("can't list the catalog folder officer: {}", ec.message()));
  return out;
}

AbilityTexts load_texts(const Catalog& cat) {
  AbilityTexts out;
  const auto table =
      read_catalog_json(cat.dir / "translations" / "officer_buffs.json", fs::path("translations") / "officer_buffs.json");
  if (!table || !table->is_array()) return out;
  for (const Json& entry : *table) {
    const std::string id = id_text(field(entry, "id"));
    const Json& key = field(entry, "key");
    const Json& text = field(entry, "text");
    if (id.empty() || !key.is_string() || !text.is_string() || text.get_ref<const std::string&>().empty()) continue;
    out[id].try_emplace(key.get<std::string>(), text.get<std::string>());
  }
  return out;
}

// A shipped file: anything wrong with it gives no sources rather than a failed page (an entry that
// isn't a list is left out, so the page always gets lists).
ShardSources load_sources(const Catalog&) {
  ShardSources out;
  const auto text = files::read(paths::get().APP_DIR / "dashboard" / "shard_sources.json");
  if (!text) return out;
  const Json value = json::try_parse(*text);
  if (!value.is_object()) return out;
  for (const auto& [name, list] : value.items())
    if (!name.empty() && name.front() != '_' && list.is_array()) out.insert_or_assign(name, list);
  return out;
}

}  // namespace

std::shared_ptr<const OfficerDetails> _officer_details(const Catalog& cat) {
  static CatalogMemo<OfficerDetails> memo(load_details);
  return memo.get(cat);
}

std::shared_ptr<const AbilityTexts> _officer_ability_text(const Catalog& cat) {
  static CatalogMemo<AbilityTexts> memo(load_texts);
  return memo.get(cat);
}

std::shared_ptr<const ShardSources> _shard_sources(const Catalog& cat) {
  static CatalogMemo<ShardSources> memo(load_sources);
  return memo.get(cat);
}

}  // namespace quenlow::data
