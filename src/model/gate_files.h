// The two files of hidden mission gates: the curated list shipped in the app folder
// (dashboard/mission_gates.json) and the player's own reports in the data folder (user_gates.json).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "util/files.h"
#include "util/json.h"

namespace quenlow::data {

std::filesystem::path curated_gates_file();  // <app>/dashboard/mission_gates.json
std::filesystem::path user_gates_file();     // <data>/user_gates.json

// The sound rows of a user gates file: objects with a whole-number `requires` and either a non-zero
// whole-number `system` or a whole-number `mission`; `added` kept when it is a whole number.
// Anything that is not a list gives none.
Json parse_user_gates(const Json& file);

// The curated file's entries that are objects, in file order (a missing or broken file gives none).
// `seen` (optional) gets the file's stamp they were read at.
std::shared_ptr<const Json> curated_gates(files::Stamp* seen = nullptr);

// The player's rows as user_gates.json holds them now (a missing or broken file gives none). The
// same object is shared until the file changes. `seen` (optional) gets the file's stamp they were read at.
std::shared_ptr<const Json> user_gate_rows(files::Stamp* seen = nullptr);

// Writes the complete list of user rows (one-space indentation, UTF-8) through a temporary file and
// an atomic replace, creating the data folder first. Throws std::system_error.
void store_user_gates(const Json& rows);

// Runs one read-modify-store of the user rows at a time: `edit` gets the rows as they are on disk
// and a store function (store_user_gates); reports from concurrent requests all land.
Json edit_user_gates(const std::function<Json(const Json& rows, const std::function<void(const Json&)>& store)>& edit);

}  // namespace quenlow::data
