// Connecting this PC to the player's account on the web service, so the game mod syncs there too, without
// copying a token or typing a password: the app gets a pairing code (from Settings, or carried by the
// installer's file name or a "tessaria://connect/<code>" link), the player approves it on the website, and
// the sync link the service hands back becomes the mod's second sync target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace quenlow::webpair {

// Where the web service is when neither TSY_WEB_BASE nor the `web_base` setting says otherwise.
inline constexpr std::string_view DEFAULT_BASE = "https://quenlow.app";

// Opens an address in the player's browser.
using Opener = std::function<void(const std::string& url)>;

// The web service base: TSY_WEB_BASE, else the `web_base` setting, else DEFAULT_BASE; no trailing "/".
std::string base();

// "Quenlow <version> on Windows": sent with the pairing requests and as the User-Agent.
std::string label();

// The code in an installer's file name ("Quenlow-Setup-<code>.exe", also "... (2).exe" and the older
// "Tessary-Setup-..."), in upper case; nothing when the name carries none.
std::optional<std::string> code_from_installer(std::string_view path);

// The code of a "tessaria://connect/<code>" link (one trailing "/" allowed), in upper case.
std::optional<std::string> code_from_link(std::string_view argument);

// Keeps the first code found in the start-up arguments as the `pending_pair_code` setting.
void remember_installer(const std::vector<std::string>& args);

// What the pairing needs from the world; tests give their own clock, pauses and game folder.
struct Environment {
  std::function<int64_t()> now;                                  // Unix seconds
  std::function<void(int64_t seconds)> pause;                    // between polls
  std::function<std::optional<std::filesystem::path>()> game_dir;  // the game folder, when known
};
Environment system_environment();

// One pairing at a time. Every operation answers the status object: `state` ("idle", "starting",
// "waiting", "connected", "disconnected", "expired" or "error") with its fields (`display`, `verify_url`,
// `interval`, `expires`; `connected_at`; `error`), then `base`, `connected_to` (the web target in the mod's
// settings, or null) and `pending_code`. The poll secret is never in it.
class Pairing {
 public:
  explicit Pairing(Environment env);
  ~Pairing();  // cancels and waits for its poll threads
  Pairing(const Pairing&) = delete;
  Pairing& operator=(const Pairing&) = delete;

  Json start(const Opener& open);
  Json claim(const std::string& code, const Opener& open);
  // Claims the remembered code when there is one, the game folder is known and no pairing is under way.
  void claim_pending(const Opener& open);
  Json cancel();
  Json disconnect();
  Json status();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The process's pairing, over the system clock and the game folder setup finds.
Pairing& process_pairing();

// The default opener: the player's browser, for http(s) addresses only.
void open_in_browser(const std::string& url);

// Runs process_pairing().claim_pending on a background thread named "connect code".
void claim_pending_in_background();

}  // namespace quenlow::webpair
