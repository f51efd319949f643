// Full-scale catalog download over loopback from the local data site, with the real downloader.
//   bench_fetch_catalog [--https] [--workers N]
// Prints files per second and the total time, then checks that an unchanged version costs one request.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "catalog/fetch_catalog.h"
#include "lib/data_site.h"
#include "util/files.h"

#if __has_include("lib/catalog_gen.h")
#include "lib/catalog_gen.h"
// Times a full download from a site served on this machine, then a second run against the same
// version. The site's files come from the catalog generator when its header is found at build
// time, which this macro records, and otherwise from synthetic_site. Making them is timed apart
// from the download. The server's request counter supplies both the file count and the check on
// the second run, and the exit code is 1 if the first run had failures or the second made other
// than one request.
#define HAVE_CATALOG_GEN 1
#endif

namespace fs = std::filesystem;
using namespace quenlow;

namespace {

// The random suffix keeps runs apart, so two benches started together don't write into each
// other's folders.
fs::path temp_folder(const char* prefix) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / fmt::format("{}-{}", prefix, rd());
  fs::create_directories(dir);
  return dir;
}

#ifndef HAVE_CATALOG_GEN
// A stand-in of the real catalog's size: ~4,000 missions with a few KB each, and the other categories.
void synthetic_site(const fs::path& root) {
  const std::vector<std::pair<std::string, int>> sizes = {{"mission", 4000}, {"system", 1500}, {"research", 700},
                                                          {"officer", 300},  {"building", 150}, {"ship", 120}};
  // A fixed seed, so repeated runs of one build download the same content and their times can be
  // compared.
  std::mt19937 rng(1);
  files::write_atomic(root / "version.txt", "1");
  for (std::string_view category : fetch_catalog::CATEGORIES) {
    // Categories missing from the sizes list get 50 entries.
    int count = 50;
    for (const auto& [name, n] : sizes)
      if (name == category) count = n;
    std::string summary = "[";
    for (int id = 1; id <= count; ++id) {
      summary += fmt::format("{}{{\"id\": {}, \"level\": {}}}", id > 1 ? ", " : "", id, rng() % 70);
      std::string body = fmt::format("{{\"id\": {}, \"tasks\": [", id);
      // Gives 5 to 34 tasks: a draw of 61 leaves 1 after % 30, so that entry has 6. This spreads
      // the file sizes.
      const int tasks = 5 + static_cast<int>(rng() % 30);
      for (int t = 0; t < tasks; ++t)
        body += fmt::format("{}{{\"id\": {}, \"type\": {}, \"attributes\": {{\"target\": {}, \"amount\": {}}}}}",
                            t ? ", " : "", t, rng() % 30, rng(), rng() % 100000);
      body += "]}";
      fs::create_directories(root / std::string(category));
      std::FILE* f = std::fopen((root / std::string(category) / fmt::format("{}.json", id)).c_str(), "wb");
      std::fwrite(body.data(), 1, body.size(), f);
      std::fclose(f);
    }
    fs::create_directories(root / std::string(category));
    files::write_atomic(root / std::string(category) / "summary.json", summary + "]");
  }
  for (std::string_view table : fetch_catalog::TRANSLATIONS) {
    std::string text = "[";
    for (int i = 0; i < 2000; ++i) text += fmt::format("{}{{\"id\": {}, \"text\": \"text {}\"}}", i ? ", " : "", i, i);
    fs::create_directories(root / "translations" / "en");
    files::write_atomic(root / "translations" / "en" / fmt::format("{}.json", table), text + "]");
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  bool https = false;
  int workers = fetch_catalog::WORKERS;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--https") https = true;
    // Needs a value after it: as the last argument, --workers is ignored and the default stays.
    // The ++i steps over the value, so it isn't read as an option itself.
    if (a == "--workers" && i + 1 < argc) workers = std::atoi(argv[++i]);
  }
  const fs::path root = temp_folder("quenlow-bench-site");
  const fs::path data = temp_folder("quenlow-bench-data");
  const auto t0 = std::chrono::steady_clock::now();
#ifdef HAVE_CATALOG_GEN
  tools::CatalogGenOptions gen;
  gen.scale = tools::CatalogScale::full;
  tools::generate_catalog_site(root, gen);
  const char* source = "catalog generator, full scale";
#else
  synthetic_site(root);
  const char* source = "synthetic catalog";
#endif
  const double gen_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("site: %s, made in %.1f s\n", source, gen_s);

  int code = 0;
  {
    // The site lives in this inner block so that it is gone before its root folder is removed
    // below.
    tools::DataSite site({root, https});
    fetch_catalog::Options options;
    options.base = site.base_url();
    options.catalog_dir = data / "catalog";
    options.workers = workers;
    options.progress = [](const std::string&) {};
    // Has to be set before run, so the downloader can find the certificate authority of the local
    // site. The final 1 replaces a value already in the environment.
    if (https) ::setenv("HL_CATALOG_CA_FILE", site.ca_file().c_str(), 1);

    const auto start = std::chrono::steady_clock::now();
    const auto failures = fetch_catalog::run(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Leaves out the version request, which is not a catalog file: 8,001 requests count as 8,000
    // files.
    const size_t files = site.total_requests() - 1;
    std::printf("fresh download (%s, %d workers): %zu files in %.2f s = %.0f files/s, %zu failures\n",
                https ? "https" : "http", workers, files, seconds, files / seconds, failures.size());

    // Starts the count again from zero, so the check below sees the second run's requests alone.
    site.reset_counts();
    const auto start2 = std::chrono::steady_clock::now();
    fetch_catalog::run(options);
    const double seconds2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - start2).count();
    std::printf("unchanged version: %zu request(s) in %.3f s\n", site.total_requests(), seconds2);
    if (!failures.empty() || site.total_requests() != 1) code = 1;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::remove_all(data, ec);
  return code;
}
