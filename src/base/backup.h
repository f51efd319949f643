// The data backup: the player's own JSON files of the data folder in one ZIP archive.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quenlow::backup {

// The names of the files the backup takes from `data_dir`, sorted by name: every regular file
// directly inside it (no subfolders, no links) whose name ends in ".json" or ".jsonl" and can be an
// archive entry's name (zip::storable_name; the app's own files all can, so one odd name left there
// doesn't fail the whole backup). Secrets such as token.txt and hud_token.txt never match. Empty
// when the folder can't be listed.
std::vector<std::string> backup_names(const std::filesystem::path& data_dir);

// A ZIP archive (deflate) of the named files of `data_dir`, each under its name; a file that can't
// be read (or vanished since it was listed) is left out.
std::string zip_files(const std::filesystem::path& data_dir, const std::vector<std::string>& names);

// A ZIP archive (deflate) of the backup_names files, each under its bare name. A file that can't be read (or
// vanished since the listing) is left out: the backup holds what could be read.
std::string export_zip(const std::filesystem::path& data_dir);

}  // namespace quenlow::backup
