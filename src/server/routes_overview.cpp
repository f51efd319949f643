// The overview, the history series, the diagnostics report and the data backup.
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/backup.h"
#include "base/paths.h"
#include "base/settings.h"
#include "platform/system.h"
#include "server/routes.h"
#include "util/files.h"
#include "util/text.h"
#include "views/overview/overview.h"

namespace quenlow::server::routes {

namespace {

namespace fs = std::filesystem;

Reply overview(Call& call) { return json_reply(data::overview(call.snap())); }

// An empty `days` counts as absent: the whole history.
Reply history(Call& call) {
  std::optional<double> days;
  try {
    days = call.query_decimal("days");
  } catch (const std::invalid_argument&) {
    return error_reply(400, "days must be a number");
  }
  return json_reply(data::history_series(call.snap(), days));
}

std::string runtime_name() {
#if defined(__clang__)
  return fmt::format("C++ (Clang {}.{}.{})", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  return fmt::format("C++ (GCC {}.{}.{})", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  return "C++";
#endif
}

Reply diagnostics(Call& call) {
  const paths::Paths& p = paths::get();
  data::DiagnosticsFacts facts;
  facts.packaged = p.packaged;
  facts.system = platform::os_version();
  facts.runtime = runtime_name();
  facts.receiver_port = p.RECEIVER_PORT;
  facts.dashboard_port = p.DASHBOARD_PORT;
  facts.app_log = files::read(p.APP_LOG);
  // Never created here: the report only reads what exists.
  if (auto token = files::read(p.TOKEN_FILE)) facts.secrets.push_back(text::trim(*token));
  // Log lines write paths either way round on Windows; the user's own folder name is theirs too.
  for (const fs::path& folder : {platform::home_dir(), p.DATA}) {
    std::string text = files::utf8(folder);
    facts.secrets.push_back(text);
    std::replace(text.begin(), text.end(), '\\', '/');
    facts.secrets.push_back(text);
  }
  if (const std::string user = files::utf8(platform::home_dir().filename()); user.size() >= 4) facts.secrets.push_back(user);
  return plain_reply(data::diagnostics(call.snap(), facts), "text/plain; charset=utf-8");
}

Reply export_backup(Call&) { return export_reply(backup::export_zip(paths::get().DATA)); }

}  // namespace

void add_overview_routes(RouteTable& t) {
  t.get.push_back({exact("/api/overview"), overview, /*catalog=*/true});
  t.get.push_back({exact("/api/history"), history, /*catalog=*/true});
  t.get.push_back({exact("/api/diagnostics"), diagnostics, /*catalog=*/true});
  t.get.push_back({exact("/api/export"), export_backup, /*catalog=*/true});
}

}  // namespace quenlow::server::routes
