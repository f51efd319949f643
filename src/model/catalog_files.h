// Reading the catalog's own JSON files for the views that load more of it than the catalog model keeps
// (research and officer detail files, translation tables).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "model/catalog.h"

namespace quenlow::data {

// The catalog file at `rel` (a path inside the catalog folder): nothing when it isn't there. Throws
// std::runtime_error naming `rel` when it can't be read or isn't JSON.
std::optional<Json> read_catalog_json(const Catalog& cat, const std::filesystem::path& rel);

// Every "*.json" object file of the catalog folder `folder`, keyed by its `id` field (files without a
// usable id are left out); empty when the folder is missing. Throws as read_catalog_json does.
std::unordered_map<int64_t, Json> read_detail_folder(const Catalog& cat, std::string_view folder);

}  // namespace quenlow::data
