/*
 * Gathers independent facts into one JSON object; an unreadable state or absent catalog version
 * becomes null, so the other values still reach the caller.
 */
#include "model/status.h"

#include <system_error>

#include "base/paths.h"
#include "model/account.h"
#include "util/files.h"
#include "util/text.h"

namespace quenlow::data {

Json last_sync() {
  try {
    return synced_at();
  } catch (const std::exception&) {
    return nullptr;
  }
}

Json status() {
  const auto& p = paths::get();
  Json out = Json::object();
  out["synced_at"] = last_sync();
  // The downloaded version as written, without building the catalog for it.
  auto version = files::read(p.CATALOG / "version.txt");
  out["catalog_version"] = version ? Json(text::trim(*version)) : Json(nullptr);
  out["app_version"] = std::string(paths::VERSION);
  out["data_dir"] = files::utf8(p.DATA);
  // With `ec` given, a failed check reads as false instead of throwing.
  std::error_code ec;
  out["has_state"] = std::filesystem::exists(p.STATE_FILE, ec);
  return out;
}

}  // namespace quenlow::data
