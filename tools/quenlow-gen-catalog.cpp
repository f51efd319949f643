// Writes the sample game catalog: quenlow-gen-catalog --out DIR [--layout site|local]
// [--scale small|full] [--seed N] [--version V]
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "lib/catalog_gen.h"
#include "util/files.h"

namespace {

// Returns 2 so that main can return it directly; a catalog that fails to write exits with 1
// instead.
int usage() {
  std::fputs("usage: quenlow-gen-catalog --out DIR [--layout site|local] [--scale small|full] [--seed N] [--version V]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quenlow;
  tools::CatalogGenOptions options;
  std::string out, layout = "local";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so a name at the very end is an error.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    // A wrong value for layout or scale matches no branch and so ends in usage() at the bottom,
    // like an unknown option.
    if (arg == "--out") {
      out = value;
    } else if (arg == "--layout" && (value == "site" || value == "local")) {
      layout = value;
    } else if (arg == "--scale" && (value == "small" || value == "full")) {
      options.scale = value == "full" ? tools::CatalogScale::full : tools::CatalogScale::small;
    } else if (arg == "--seed") {
      try {
        size_t used = 0;
        options.seed = std::stoull(value, &used);
        // stoull stops at the first character that isn't a digit: 12x gives 12 with used at 2 of
        // 3, and is refused here. Text with no number, or one too large, throws instead.
        if (used != value.size()) return usage();
      } catch (const std::exception&) {
        return usage();
      }
    } else if (arg == "--version" && !value.empty()) {
      options.version = value;
    } else {
      return usage();
    }
  }
  if (out.empty()) return usage();
  try {
    // A steady clock, so a change of the system time can't distort the duration.
    const auto start = std::chrono::steady_clock::now();
    const auto path = files::from_utf8(out);
    const auto stats = layout == "site" ? tools::generate_catalog_site_stats(path, options)
                                        : tools::generate_catalog_local_stats(path, options);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fmt::print("{} catalog ({} layout, seed {}, version {}): {} files, {} bytes in {:.2f} s\n",
               options.scale == tools::CatalogScale::full ? "full" : "small", layout, options.seed, options.version,
               stats.files, stats.bytes, secs);
  } catch (const std::exception& e) {
    fmt::print(stderr, "quenlow-gen-catalog: {}\n", e.what());
    return 1;
  }
  return 0;
}
