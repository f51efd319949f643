// The officer detail files, the ability texts and the shard sources file, kept for the catalog's life.
#include "base/paths.h"
#include "model/catalog_files.h"
#include "model/catalog_memo.h"
#include "util/files.h"
#include "views/officers/officers.h"

namespace quenlow::data {

namespace fs = std::filesystem;
using json::field;

namespace {

OfficerDetails load_details(const Catalog& cat) { return read_detail_folder(cat, "officer"); }

AbilityTexts load_texts(const Catalog& cat) {
  AbilityTexts out;
  const auto table = read_catalog_json(cat, fs::path("translations") / "officer_buffs.json");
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
