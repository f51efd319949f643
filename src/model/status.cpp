#include "model/status.h"

#include <system_error>

#include "base/paths.h"
#include "model/account.h"
#include "model/catalog.h"
#include "util/files.h"

namespace quenlow::data {

Json status() {
  const auto& paths = paths::get();
  Json out = Json::object();
  out["synced_at"] = synced_at();
  try {
    out["catalog_version"] = catalog()->version;
  } catch (const std::exception&) {
    out["catalog_version"] = nullptr;
  }
  out["app_version"] = std::string(paths::VERSION);
  out["data_dir"] = files::utf8(paths.DATA);
  std::error_code ec;
  out["has_state"] = std::filesystem::exists(paths.STATE_FILE, ec);
  return out;
}

}  // namespace quenlow::data
