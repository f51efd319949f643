/*
 * Serves the page's files from the static folder. A request path goes through resolve_static,
 * which turns it into a real file inside the folder or nothing; static_file then reads that file,
 * picks its content type from the suffix and builds the reply. The index page alone is rewritten
 * on the way out: build_stamp is worked out afresh for it, and stamp_index puts it on the links to
 * the page's own files, so a changed file gets a new URL.
 */
#include "server/static_files.h"

#include <array>
#include <chrono>
#include <regex>
#include <utility>

#include "base/paths.h"
#include "util/files.h"

namespace quenlow::server {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> TYPES = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
}};

// The files whose change means a new build of the page.
constexpr std::array<std::string_view, 5> STAMPED = {"index.html", "app.js", "map.js", "style.css", "theme.css"};

// Preceded by white space so that data-src="app.js" and the like are left alone.
const std::regex STAMPED_ATTRIBUTE(R"re((\s)(src|href)="(app\.js|map\.js|style\.css|theme\.css)")re");

// Compares whole path segments, so a sibling such as "static2" doesn't pass for "static" as a text
// prefix would. Both paths must already be canonical: a ".." segment is compared as a plain name
// here.
bool inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  // Something must be left after the folder's own segments, so the folder itself doesn't count as
  // inside.
  return f != file.end();
}

}  // namespace

fs::path static_dir() { return paths::get().APP_DIR / "dashboard" / "static"; }

std::string_view content_type_for(const fs::path& file) {
  const std::string suffix = files::utf8(file.extension());
  for (const auto& [ext, type] : TYPES)
    if (suffix == ext) return type;
  return "application/octet-stream";
}

std::string build_stamp() {
  std::string stamp = std::string(paths::VERSION) + "-";
  const fs::path dir = static_dir();
  bool first = true;
  for (auto name : STAMPED) {
    std::error_code ec;
    const auto mtime = fs::last_write_time(dir / name, ec);
    // A file that can't be read for its time adds nothing, not even a separator.
    if (ec) continue;
    const auto system = std::chrono::file_clock::to_sys(mtime);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(system.time_since_epoch()).count();
    if (!first) stamp += "-";
    stamp += std::to_string(seconds);
    first = false;
  }
  return stamp;
}

std::string stamp_index(const std::string& html, std::string_view stamp) {
  // The stamp becomes part of the replacement format, so it must hold no "$". With stamp "1-20",
  // src="app.js" becomes src="app.js?v=1-20"; $1 puts the white space back.
  return std::regex_replace(html, STAMPED_ATTRIBUTE, "$1$2=\"$3?v=" + std::string(stamp) + "\"");
}

std::optional<fs::path> resolve_static(std::string_view raw_path) {
  // Leading slashes must go, because joining an absolute path to root would replace root instead
  // of extending it.
  std::string_view rel = raw_path;
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  if (rel.empty()) rel = "index.html";
  std::error_code ec;
  const fs::path root = fs::canonical(static_dir(), ec);
  if (ec) return std::nullopt;
  // canonical() resolves every symlink and ".." segment, so the containment check sees the real file.
  const fs::path file = fs::canonical(root / files::from_utf8(rel), ec);
  if (ec || !inside(file, root)) return std::nullopt;
  if (!fs::is_regular_file(file, ec) || ec) return std::nullopt;
  return file;
}

Reply static_file(std::string_view raw_path) {
  auto file = resolve_static(raw_path);
  if (!file) return not_found();
  auto data = files::read(*file);
  if (!data) return not_found();
  Reply reply{200, std::move(*data), std::string(content_type_for(*file)), {}, nullptr};
  std::error_code ec;
  if (fs::equivalent(*file, static_dir() / "index.html", ec)) reply.body = stamp_index(reply.body, build_stamp());
  return reply;
}

}  // namespace quenlow::server
