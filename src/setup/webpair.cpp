/*
 * Pairs this PC with a player's web account: a request is posted, the player approves it in the
 * browser, and a background thread polls for the outcome. start(), claim() and claim_pending()
 * mark the state "starting" and go through Impl::begin(), which stores the service's secret and
 * launches a detached thread running wait(). State and secret change together under one mutex. The
 * secret also identifies the pairing: a poll thread whose secret is no longer the stored one ends
 * without touching the state. On approval the reply's address and token go to
 * setup::connect_web().
 */
#include "setup/webpair.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/settings.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "setup/setup.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/http_client.h"
#include "util/text.h"

namespace quenlow::webpair {

namespace {

constexpr std::string_view kFinishSetup = "Finish setup first: the app needs to know where the game is installed.";
constexpr std::string_view kClaimRefused = "That connect link has expired. Use Connect to website in Settings to try again.";
constexpr std::string_view kStartRefused = "The website couldn't start connecting. Try again in a minute.";
// Fallback for when connecting or disconnecting fails and the result carries no error text of its
// own.
constexpr std::string_view kSettingsFailed = "Couldn't update the mod's settings.";
constexpr auto kTimeout = std::chrono::seconds(20);

// A network failure, or an address the client refuses: named by its kind for the player's message.
struct Unreachable {
  std::string kind;
};

// The defaults stand for a request that has had no reply: status 0 matches none of the checks for
// 200.
struct Answer {
  int status = 0;
  Json body = Json::object();
};

// POST to the web service: any status is an answer (its body an empty object when it isn't JSON);
// only failing to talk to the service at all is Unreachable.
Answer post(const std::string& path, const Json& body) {
  try {
    // The base is looked up for each request, so a changed setting also applies to the polls of a
    // pairing already waiting.
    const auto url = http_client::parse_url(base() + path);
    http_client::Options options;
    options.timeout = kTimeout;
    options.max_body_bytes = 1024 * 1024;
    http_client::Connection connection(url, options);
    const auto res = connection.post_json(url.target, {{"User-Agent", label()}}, json::compact(body));
    Json parsed = json::try_parse(res.body);
    // A reply that is valid JSON but not an object, such as a list, is also turned into an empty
    // object, so callers look up fields without checking the shape first.
    return Answer{res.status, parsed.is_object() ? std::move(parsed) : Json::object()};
  } catch (const http_client::AddressError&) {
    throw Unreachable{"AddressError"};
  } catch (const http_client::NetworkError& e) {
    spdlog::info("The website didn't answer {}: {}", path, e.what());
    throw Unreachable{"NetworkError"};
  }
}

std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Reads a count that the service may send as a number or as text. A fraction is cut off (2.9 gives
// 2), and text must be a number to its last character: "12" gives 12, while "12s" stops after 2 of
// 3 characters and gives nothing.
std::optional<int64_t> whole(const Json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());
  if (value.is_string()) {
    try {
      size_t used = 0;
      const int64_t n = std::stoll(value.get<std::string>(), &used);
      if (used == value.get<std::string>().size()) return n;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

bool web_address(std::string_view url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// A null setting, which is what claiming a code stores, counts as no code, and so does an empty
// text.
std::optional<std::string> pending_code() {
  const Json settings = settings::load();
  const Json& code = json::field(settings, "pending_pair_code");
  if (!code.is_string() || code.get<std::string>().empty()) return std::nullopt;
  return code.get<std::string>();
}

}  // namespace

std::string base() {
  std::string out;
  // An environment variable that is set but empty falls through to the setting, and an empty
  // setting to the default.
  if (auto env = platform::env("TSY_WEB_BASE"); env && !env->empty()) out = *env;
  else if (const Json& set = json::field(settings::load(), "web_base"); set.is_string() && !set.get<std::string>().empty())
    out = set.get<std::string>();
  else out = DEFAULT_BASE;
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string label() { return fmt::format("{} {} on Windows", paths::APP_NAME, paths::VERSION); }

std::optional<std::string> code_from_installer(std::string_view path) {
  // The code is 12 characters from an alphabet without I, O, U, 0 and 1. The optional group
  // accepts the number a browser adds to a repeated download: "Quenlow-Setup-ABCDEFGH2345 (2).exe"
  // gives ABCDEFGH2345. Only the end is anchored, so text before the product name doesn't matter.
  static const std::regex pattern(R"((?:Quenlow|Tessary)-Setup-([A-HJ-NP-TV-Z2-9]{12})(?:\s*\(\d+\))?\.exe$)",
                                  std::regex::icase);
  // Both separators count, so the pattern sees the file name alone and never a folder with a
  // similar name.
  const size_t slash = path.find_last_of("/\\");
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  std::smatch m;
  if (!std::regex_search(name, m, pattern)) return std::nullopt;
  return text::upper(m[1].str());
}

std::optional<std::string> code_from_link(std::string_view argument) {
  static const std::regex pattern(R"(^tessaria://connect/([A-HJ-NP-TV-Z2-9]{12})/?$)", std::regex::icase);
  const std::string text = text::trim(argument);
  std::smatch m;
  // The whole trimmed argument has to be the link; anything after the code other than one "/"
  // makes it no match.
  if (!std::regex_match(text, m, pattern)) return std::nullopt;
  return text::upper(m[1].str());
}

// Each argument is tried as an installer name first, then as a link. The search ends at the first
// code even if saving it fails, and the log names the source but not the code.
void remember_installer(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const char* source = "installer";
    auto code = code_from_installer(arg);
    if (!code) {
      code = code_from_link(arg);
      source = "link";
    }
    if (!code) continue;
    try {
      settings::save(Json{{"pending_pair_code", *code}});
      spdlog::info("Started with a website connect code ({})", source);
    } catch (const std::exception& e) {
      spdlog::error("Couldn't keep the website connect code: {}", e.what());
    }
    return;
  }
}

Environment system_environment() {
  Environment env;
  env.now = [] { return clock::unix_now(); };
  env.pause = [](int64_t seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
  env.game_dir = [] { return setup::find_game_dir(); };
  return env;
}

// The pairing state and its poll threads. Shared with the threads, so a thread still finishing its last
// request after the Pairing is gone holds it alive.
struct Pairing::Impl {
  explicit Impl(Environment e) : env(std::move(e)) {}

  Environment env;
  // Not recursive: set(), status() and replace_if() lock it themselves, so none of them may be
  // called while it is held.
  std::mutex mutex;            // guards state, secret, polls
  std::condition_variable idle;  // signalled when a poll thread ends
  Json state = Json{{"state", "idle"}};
  std::string secret;          // of the pairing that waits; never reported
  int polls = 0;               // poll threads running

  // Leaving out the secret clears it, so each state set without one also detaches a poll thread
  // still running for an earlier pairing.
  void set(Json next, std::string next_secret = {}) {
    std::lock_guard lock(mutex);
    state = std::move(next);
    secret = std::move(next_secret);
  }

  // Copies the state under the lock and gathers the rest after releasing it, so looking up the
  // settings and the game folder here doesn't hold up the poll thread.
  Json status() {
    Json out;
    {
      std::lock_guard lock(mutex);
      out = state;
    }
    out["base"] = base();
    Json connected = nullptr;
    // A failure to find the folder or read the mod's settings leaves `connected_to` null rather
    // than failing the whole status.
    try {
      if (const auto dir = env.game_dir())
        if (auto url = setup::web_connected(*dir)) connected = *url;
    } catch (const std::exception&) {
    }
    out["connected_to"] = std::move(connected);
    // Reports only whether a code is remembered, not the code itself.
    out["pending_code"] = pending_code().has_value();
    return out;
  }

  static Json error(std::string_view text) { return Json{{"state", "error"}, {"error", text}}; }

  // Steps 2 on of beginning a pairing, once the game folder is known and the state is "starting".
  Json begin(const std::shared_ptr<Impl>& self, const std::string& path, const Json& body, bool is_claim,
             const std::filesystem::path& game_dir, const Opener& open) {
    Answer answer;
    try {
      answer = post(path, body);
    } catch (const Unreachable& u) {
      set(error(fmt::format("Couldn't reach the website ({}).", u.kind)));
      return status();
    }
    const std::string got_secret = text_of(json::field(answer.body, "secret"));
    // A 200 without a secret counts as a refusal too: there would be nothing to poll with, and an
    // empty secret couldn't be told from the cleared one.
    if (answer.status != 200 || got_secret.empty()) {
      set(error(is_claim ? kClaimRefused : kStartRefused));
      return status();
    }
    const Json& display = json::field(answer.body, "display");
    // A missing interval becomes 3 seconds and anything below 2 is raised to 2, so a reply of 0
    // can't make wait() poll without a pause.
    const int64_t interval = std::max<int64_t>(2, whole(json::field(answer.body, "interval")).value_or(3));
    const int64_t lifetime = whole(json::field(answer.body, "expires_in")).value_or(600);
    const std::string verify_url = text_of(json::field(answer.body, "verify_url"));
    set(Json{{"state", "waiting"},
             {"display", display.is_string() ? display : json::field(answer.body, "code")},
             {"verify_url", verify_url},
             {"interval", interval},
             {"expires", env.now() + lifetime}},
        got_secret);
    // The address comes from the service's reply, so only http(s) is handed to the opener. A
    // failing opener doesn't end the pairing, since the status still carries `verify_url`.
    if (web_address(verify_url)) {
      try {
        open(verify_url);
      } catch (const std::exception& e) {
        spdlog::warn("Couldn't open the website's approval page: {}", e.what());
      }
    }
    {
      std::lock_guard lock(mutex);
      // Counted before the thread exists; otherwise a destructor running right after this call
      // could see 0 and not wait for it.
      ++polls;
    }
    // The thread owns a share of the Impl and its own copy of the folder, because the caller's
    // `game_dir` reference ends with the call.
    std::thread([self, game_dir] {
      platform::set_thread_name("web pairing");
      self->wait(game_dir);
      std::lock_guard lock(self->mutex);
      --self->polls;
      self->idle.notify_all();
    }).detach();
    return status();
  }

  // Polls until the pairing is approved, refused, expired, cancelled or replaced.
  void wait(const std::filesystem::path& game_dir) {
    for (;;) {
      Json now_state;
      std::string polled;
      {
        std::lock_guard lock(mutex);
        now_state = state;
        polled = secret;
      }
      if (now_state["state"] != "waiting") return;
      // The last second still counts: a code received at 1000 with a lifetime of 600 is polled at
      // 1600 and expires at 1601.
      if (env.now() > now_state["expires"].get<int64_t>()) {
        replace_if(polled, Json{{"state", "expired"}});
        return;
      }
      // The pause comes before the request, so the first poll is one interval after the start. A
      // cancel during the pause is noticed only after the request that follows.
      env.pause(now_state["interval"].get<int64_t>());
      Answer answer;
      try {
        answer = post("/api/pair/poll", Json{{"secret", polled}});
      } catch (const Unreachable&) {
        continue;  // tried again after the interval, until the code expires
      }
      {
        std::lock_guard lock(mutex);
        // Checked again because the pairing may have changed during the pause or the request;
        // without this, an approval that arrives late would still be written to the mod's
        // settings.
        if (secret != polled || state["state"] != "waiting") return;  // cancelled or replaced meanwhile
      }
      const Json& st = json::field(answer.body, "status");
      if (answer.status == 200 && st == "pending") continue;
      if (answer.status == 200 && st == "ok") {
        Json result;
        // An exception leaving a detached thread would end the process, so it becomes an ordinary
        // failed result whose text the player sees.
        try {
          result = setup::connect_web(game_dir, text_of(json::field(answer.body, "url")),
                                      text_of(json::field(answer.body, "token")));
        } catch (const std::exception& e) {
          result = Json{{"ok", false}, {"error", e.what()}};
        }
        if (json::field(result, "ok") == true) {
          replace_if(polled, Json{{"state", "connected"}, {"connected_at", env.now()}});
          spdlog::info("Connected this PC to the website ({})", base());
        } else {
          const Json& why = json::field(result, "error");
          replace_if(polled, error(why.is_string() && !why.get<std::string>().empty() ? why.get<std::string>()
                                                                                      : std::string(kSettingsFailed)));
        }
        return;
      }
      // Any other reply, including a status other than 200, ends the pairing. Only "pending" and
      // an unreachable service keep the loop going.
      replace_if(polled, Json{{"state", "expired"}});
      return;
    }
  }

  // Replaces the state only while it still belongs to the pairing of `polled`.
  void replace_if(const std::string& polled, Json next) {
    std::lock_guard lock(mutex);
    if (secret != polled) return;
    state = std::move(next);
    secret.clear();
  }
};

Pairing::Pairing(Environment env) : impl_(std::make_shared<Impl>(std::move(env))) {}

// Cancelling first makes the poll threads stop at their next check; waiting without it could last
// until the code expires. The wait can still take the rest of a pause plus one request.
Pairing::~Pairing() {
  cancel();
  std::unique_lock lock(impl_->mutex);
  impl_->idle.wait(lock, [this] { return impl_->polls == 0; });
}

// Begins a pairing without a code. The request runs on the calling thread, so this returns once
// the service has answered or failed; only the polling is in the background.
Json Pairing::start(const Opener& open) {
  const auto dir = impl_->env.game_dir();
  if (!dir) {
    impl_->set(Impl::error(kFinishSetup));
    return impl_->status();
  }
  impl_->set(Json{{"state", "starting"}});
  return impl_->begin(impl_, "/api/pair/start", Json{{"label", label()}}, false, *dir, open);
}

Json Pairing::claim(const std::string& code, const Opener& open) {
  const auto dir = impl_->env.game_dir();
  if (!dir) {
    impl_->set(Impl::error(kFinishSetup));
    return impl_->status();
  }
  // Forgotten before the request is sent, so a code is tried once and a refused one isn't claimed
  // again at the next start.
  settings::save(Json{{"pending_pair_code", nullptr}});
  impl_->set(Json{{"state", "starting"}});
  return impl_->begin(impl_, "/api/pair/claim", Json{{"code", code}, {"label", label()}}, true, *dir, open);
}

void Pairing::claim_pending(const Opener& open) {
  // Without a game folder the code stays remembered, so a later call can still claim it.
  const auto dir = impl_->env.game_dir();
  if (!dir) return;
  std::string code;
  {
    // Checking the state, taking the code and marking the pairing as begun happen under one lock, so of
    // several threads asking at once only the first claims the code.
    std::lock_guard lock(impl_->mutex);
    const Json& st = impl_->state["state"];
    if (st == "starting" || st == "waiting") return;
    const auto pending = pending_code();
    if (!pending) return;
    code = *pending;
    settings::save(Json{{"pending_pair_code", nullptr}});
    // Assigned directly because set() would lock the mutex already held here.
    impl_->state = Json{{"state", "starting"}};
    impl_->secret.clear();
  }
  impl_->begin(impl_, "/api/pair/claim", Json{{"code", code}, {"label", label()}}, true, *dir, open);
}

// Nothing is sent to the service. The cleared secret is what makes a waiting poll thread give up.
Json Pairing::cancel() {
  impl_->set(Json{{"state", "idle"}});
  return impl_->status();
}

// Both outcomes go through set(), so a pairing still waiting is dropped whether or not the
// settings could be changed.
Json Pairing::disconnect() {
  Json result;
  try {
    const auto dir = impl_->env.game_dir();
    result = dir ? setup::disconnect_web(*dir) : Json{{"ok", false}, {"error", std::string(kFinishSetup)}};
  } catch (const std::exception& e) {
    result = Json{{"ok", false}, {"error", e.what()}};
  }
  if (json::field(result, "ok") == true) {
    impl_->set(Json{{"state", "disconnected"}});
  } else {
    const Json& why = json::field(result, "error");
    impl_->set(Impl::error(why.is_string() && !why.get<std::string>().empty() ? why.get<std::string>()
                                                                              : std::string(kSettingsFailed)));
  }
  return impl_->status();
}

Json Pairing::status() { return impl_->status(); }

Pairing& process_pairing() {
  // Never destroyed: its poll thread may still be asleep when the process ends.
  static Pairing* pairing = new Pairing(system_environment());
  return *pairing;
}

void open_in_browser(const std::string& url) {
  if (!web_address(url)) return;
  // Test runs never start a real browser, as for the app window.
  if (platform::env("HL_TEST_HOOKS").value_or("") == "1") {
    spdlog::info("Test run: not opening {} in the default browser", url);
    return;
  }
  if (!platform::has_display()) {
    spdlog::info("No display to open {} on", url);
    return;
  }
  if (!platform::system_browser().open_url(url)) spdlog::warn("Couldn't open {} in the browser", url);
}

void claim_pending_in_background() {
  std::thread([] {
    platform::set_thread_name("connect code");
    // claim_pending() can throw, for instance when saving the settings fails, and an exception
    // leaving the thread would end the process.
    try {
      process_pairing().claim_pending(open_in_browser);
    } catch (const std::exception& e) {
      spdlog::error("Claiming the website connect code failed: {}", e.what());
    }
  }).detach();
}

}  // namespace quenlow::webpair
