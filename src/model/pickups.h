// Where each mission is really accepted: the planets of the catalog's per-system files that offer it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "model/catalog.h"
#include "util/json.h"

namespace quenlow::data {

// Mission id -> pickup points, a list of `system`, `planet`, `x`, `y` (the planet's coordinates as
// stored). The first point is the mission's main pickup point.
using PickupMap = std::unordered_map<int64_t, Json>;

// The pickup points of a catalog, read once per catalog from its `system` folder and dropped on a
// catalog reload.
std::shared_ptr<const PickupMap> pickup_points(const Catalog& cat);

// The same read from a folder of system files, which are taken in ascending order of file name
// so the main point never depends on the folder's listing order. A file that can't be read or
// parsed, and planets or mission ids of the wrong type, are skipped.
PickupMap read_pickup_points(const std::filesystem::path& system_dir);

}  // namespace quenlow::data
