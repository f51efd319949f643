// The dashboard's own pages from the app folder: content types, the build stamp and safe file lookup.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/router.h"

namespace quenlow::server {

// STATIC: APP_DIR/dashboard/static.
std::filesystem::path static_dir();

// TYPES: the content type by file suffix, compared exactly.
std::string_view content_type_for(const std::filesystem::path& file);

// VERSION, "-", then the modification times of the page's own files that exist, joined with "-".
std::string build_stamp();

// Appends "?v=<stamp>" to src="..."/href="..." attributes whose value is exactly one of the page's files.
std::string stamp_index(const std::string& html, std::string_view stamp);

// The file for a request path (as sent, not decoded) when it is a regular file inside STATIC; else nothing.
std::optional<std::filesystem::path> resolve_static(std::string_view raw_path);

// Serves a static file, or 404 "not found".
Reply static_file(std::string_view raw_path);

}  // namespace quenlow::server
