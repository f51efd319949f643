// A tiny catalog in the fan site's layout for the downloader's tests.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "catalog/fetch_catalog.h"
#include "support/test_support.h"

namespace quenlow::testing {

// version.txt, every summary and translation table, and `ids` detail files (ids 1..n) for the five
// default detail categories plus research. Detail bodies name their item, so a test can tell them apart.
inline void write_small_site(const fs::path& root, const std::string& version, int ids = 2) {
  write_text(root / "version.txt", version + "\n");
  for (std::string_view category : fetch_catalog::CATEGORIES) {
    std::string summary = "[";
    for (int id = 1; id <= ids; ++id) summary += fmt::format("{}{{\"id\": {}}}", id > 1 ? ", " : "", id);
    summary += "]";
    write_text(root / std::string(category) / "summary.json", summary);
    for (int id = 1; id <= ids; ++id)
      write_text(root / std::string(category) / fmt::format("{}.json", id),
                 fmt::format("{{\"id\": {}, \"category\": \"{}\", \"version\": \"{}\"}}", id, category, version));
  }
  for (std::string_view table : fetch_catalog::TRANSLATIONS)
    write_text(root / "translations" / "en" / fmt::format("{}.json", table),
               fmt::format("[{{\"id\": 1, \"text\": \"{} v{}\"}}]", table, version));
}

}  // namespace quenlow::testing
