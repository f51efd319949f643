/*
 * Asks the shell for the folder after checking the override, and builds the path from APPDATA only
 * when the shell gives none; if both fail, the result is empty.
 */
#include <shlobj.h>
#include <windows.h>

#include "platform/startup_folder.h"
#include "platform/system.h"
#include "platform/files.h"

namespace quenlow::platform {

std::filesystem::path startup_folder() {
  if (auto dir = env("HL_STARTUP_DIR"); dir && !dir->empty()) return from_utf8(*dir);
  PWSTR path = nullptr;
  std::filesystem::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_DEFAULT, nullptr, &path)) && path)
    out = std::filesystem::path(path);
  // Freed on failure too; a null pointer is accepted.
  CoTaskMemFree(path);
  if (out.empty())
    if (auto appdata = env("APPDATA"); appdata && !appdata->empty())
      out = from_utf8(*appdata) / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
  return out;
}

}  // namespace quenlow::platform
