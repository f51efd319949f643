// Downloads the game's public catalog from the fan data site into the data folder's `catalog` folder.
// Incremental: the site publishes a version, and files are fetched again only when it changed or are missing.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlow::fetch_catalog {

namespace fs = std::filesystem;

// The fan data site that publishes the catalog. Replaced by the hand-edited `catalog_base` key in
// settings.json, and that by the environment variable HL_CATALOG_BASE (tests point it at a local site).
inline constexpr std::string_view DEFAULT_CATALOG_BASE = "https://data.vrk-fans.net/catalog";

inline constexpr std::array<std::string_view, 14> CATEGORIES = {
    "ship",     "officer",  "research",   "building",       "system", "hostile",       "mission",
    "resource", "consumable", "forbidden_tech", "hazards", "planetary_base", "pvp_bands", "wave_defense"};

inline constexpr std::array<std::string_view, 18> TRANSLATIONS = {
    "mission_titles", "ships",     "ship_buffs", "ship_components", "officers",         "officer_names",
    "officer_buffs",  "officer_flavor_text", "research", "systems", "starbase_modules", "materials",
    "factions",       "blueprints", "traits",    "consumables",     "forbidden_tech",   "loyalty"};

inline constexpr std::array<std::string_view, 5> DEFAULT_DETAILS = {"mission", "building", "ship", "officer",
                                                                    "system"};

inline constexpr int WORKERS = 12;
inline constexpr int ATTEMPTS = 4;
inline constexpr auto TIMEOUT = std::chrono::seconds(60);
inline constexpr std::string_view USER_AGENT = "hollin/1.0 (fan-made VRK companion, non-commercial)";
// More failures than this and the run counts as failed: version.txt is not updated.
inline constexpr size_t MAX_FAILURES = 50;

// A 404: never retried.
class NotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Sleep = std::function<void(std::chrono::milliseconds)>;
using Progress = std::function<void(const std::string&)>;

// Waits between attempts: 1 s times the attempt number unless replaced (tests pass one that doesn't wait).
struct Retry {
  int attempts = ATTEMPTS;
  Sleep sleep;  // empty: really sleep
};

// The site's base address: HL_CATALOG_BASE, else settings.json's `catalog_base`, else the default.
// Checked like every address (https, or http to this machine only); throws http_client::AddressError.
std::string catalog_base();

// GET with the catalog's user agent over this thread's kept connection. Status 200 gives the body;
// 404 throws NotFound at once; other statuses and network errors are retried, then the last error is thrown.
std::string get(const std::string& address, const Retry& retry = {});

// Creates the missing folders, checks that the bytes parse as JSON (throws otherwise, writing nothing)
// and replaces the file with them in one atomic step.
void save(const fs::path& path, std::string_view bytes);

struct Job {
  std::string address;
  fs::path path;
};

// Downloads the jobs with `workers` threads, saving each as it completes; gives the failure texts
// ("<address>: <error>"). Prints "  <label>: <done>/<total>" every 250 files and at the end.
std::vector<std::string> fetch_many(const std::vector<Job>& jobs, const std::string& label,
                                    const Progress& progress, const Retry& retry = {}, int workers = WORKERS);

struct Options {
  std::vector<std::string> details = {"research"};  // extra detail categories after the default five
  bool force = false;
  Progress progress;     // empty: standard output
  std::string base;      // empty: catalog_base()
  fs::path catalog_dir;  // empty: the data folder's catalog folder
  Retry retry;
  int workers = WORKERS;
};

// One download run; gives the failure texts. Failing to read /version.txt throws (nothing is downloaded);
// so do a bad address and an unusable detail category name.
std::vector<std::string> run(const Options& options = {});

// The command line: `--details [names...]` and `--force`. 1 when more than 50 failures (or the run failed).
int main(const std::vector<std::string>& args);

}  // namespace quenlow::fetch_catalog
