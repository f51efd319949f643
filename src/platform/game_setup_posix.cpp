/*
 * Gives fixed "not here" answers for the registry, drives and folder dialog, and converts times
 * with localtime_r, which fills a caller-owned struct, so threads don't share a result.
 */
#include "platform/game_setup.h"

namespace quenlow::platform {

bool has_registry() { return false; }

std::optional<std::string> registry_text(RegistryRoot, const std::string&, const std::string&) {
  return std::nullopt;
}

std::optional<std::vector<std::string>> drive_roots() { return std::vector<std::string>{}; }

bool folder_picker_supported() { return false; }

std::optional<std::filesystem::path> pick_folder(const std::string&) { return std::nullopt; }

std::tm local_tm(std::time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace quenlow::platform
