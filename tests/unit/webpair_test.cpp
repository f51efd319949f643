// Connecting the PC to a web account: the codes in installer names and links, and the whole pairing against
// a local stand-in of the web service over real HTTP, with a clock and pauses the test drives.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/settings.h"
#include "lib/fake_game.h"
#include "lib/web_service.h"
#include "setup/setup.h"
#include "setup/webpair.h"
#include "support/captured_log.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using tools::WebService;

// A code is twelve characters and comes back in upper case, whatever the case of the file name. A
// copy number such as "(12)" before ".exe" is ignored, with or without a space in front. Both "/"
// and "\" split the path, whichever system the test runs on.
TEST(WebpairCodes, FromInstallerNames) {
  const struct {
    const char* path;
    std::optional<std::string> want;
  } cases[] = {
      {"Quenlow-Setup-ABCDEFGH2345.exe", "ABCDEFGH2345"},
      {"quenlow-setup-abcdefgh2345.exe", "ABCDEFGH2345"},
      {"Quenlow-Setup-ABCDEFGH2345 (1).exe", "ABCDEFGH2345"},
      {"Quenlow-Setup-ABCDEFGH2345(12).exe", "ABCDEFGH2345"},
      {"Tessary-Setup-ZZZZ99997777.exe", "ZZZZ99997777"},
      {"C:\\Users\\Ann\\Downloads\\Quenlow-Setup-ABCDEFGH2345.exe", "ABCDEFGH2345"},
      {"/home/ann/Quenlow-Setup-ABCDEFGH2345.exe", "ABCDEFGH2345"},
      {"Quenlow-Setup-ABCDEFGH2345.exe\\other.exe", std::nullopt},  // only the last part counts
      {"Quenlow-Setup-ABCDEFGH234.exe", std::nullopt},    // 11 characters
      {"Quenlow-Setup-ABCDEFGH23456.exe", std::nullopt},  // 13
      {"Quenlow-Setup-ABCDEFGH234O.exe", std::nullopt},   // O, I, U, 0 and 1 are not in the alphabet
      {"Quenlow-Setup-ABCDEFGH234I.exe", std::nullopt},
      {"Quenlow-Setup-ABCDEFGH234U.exe", std::nullopt},
      {"Quenlow-Setup-ABCDEFGH2340.exe", std::nullopt},
      {"Quenlow-Setup-ABCDEFGH2341.exe", std::nullopt},
      {"Quenlow-Setup-ABCDEFGH2345.exe.zip", std::nullopt},
      {"Quenlow-Setup.exe", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(webpair::code_from_installer(c.path), c.want) << c.path;
}

// Outer spaces and the case of the scheme and host don't matter, and one closing "/" is tolerated.
// Anything else after the code refuses the whole link instead of being cut off.
TEST(WebpairCodes, FromLinks) {
  const struct {
    const char* arg;
    std::optional<std::string> want;
  } cases[] = {
      {"tessaria://connect/ABCDEFGH2345", "ABCDEFGH2345"},
      {"tessaria://connect/abcdefgh2345/", "ABCDEFGH2345"},
      {"  TESSARIA://Connect/ABCDEFGH2345  ", "ABCDEFGH2345"},
      {"tessaria://connect/ABCDEFGH2345//", std::nullopt},
      {"tessaria://connect/ABCDEFGH2345/more", std::nullopt},
      {"tessaria://connect/ABCDEFGH2345?x=1", std::nullopt},
      {"tessaria://connect/ABCD EFGH2345", std::nullopt},
      {"tessaria://connect/ABCDEFGH234", std::nullopt},
      {"https://connect/ABCDEFGH2345", std::nullopt},
      {"x tessaria://connect/ABCDEFGH2345", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(webpair::code_from_link(c.arg), c.want) << c.arg;
}

// A data folder with a stand-in game folder, the web service stand-in as TSY_WEB_BASE, and a clock that
// moves only when the pairing pauses.
class WebpairFlow : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp runs, so the temporary data folder is already in
  // place when the settings are saved.
  void SetUp() override {
    game_ = tmp_.path() / "game";
    tools::write_fake_game(game_);
    settings::save(Json{{"game_dir", game_.string()}});
  }

  // Call this before starting a pairing. The "/" added to the address lets a test check that the
  // pairing drops it.
  void serve(WebService::Options options = {}) {
    service_ = std::make_unique<WebService>(options);
    base_.emplace("TSY_WEB_BASE", service_->base_url() + "/");
  }

  // The callbacks capture the fixture, so a Pairing must not outlive it; the tests keep theirs as
  // locals, which are destroyed first.
  webpair::Environment env() {
    webpair::Environment e;
    e.now = [this] { return now_.load(); };
    // Stands in for sleeping: nothing waits for real. The pause is recorded first, then the hook
    // gets the number of pauses so far, counted from 1, and only then does the clock move. Two
    // pauses of 3 take it from 1'000'000 to 1'000'006.
    e.pause = [this](int64_t seconds) {
      {
        std::lock_guard lock(mutex_);
        pauses_.push_back(seconds);
      }
      if (on_pause_) on_pause_(pauses_.size());
      now_ += seconds;
    };
    // Reads game_known_ on each call, so a test can hide the folder and bring it back while
    // keeping the same Pairing.
    e.game_dir = [this]() -> std::optional<std::filesystem::path> {
      if (!game_known_) return std::nullopt;
      return game_;
    };
    return e;
  }

  // Waits until the pairing leaves "waiting" (the poll thread is done with it).
  Json settle(webpair::Pairing& p) {
    // Kept outside the wait so that a timeout prints the last status seen. The expectation doesn't
    // stop the test, so that status is also what the caller gets then.
    Json s;
    EXPECT_TRUE(testing::wait_until([&] {
      s = p.status();
      return s["state"] != "waiting" && s["state"] != "starting";
    })) << s;
    return s;
  }

  std::vector<int64_t> pauses() {
    // The pairing's poll thread appends to the list, so callers get a copy made under the lock.
    std::lock_guard lock(mutex_);
    return pauses_;
  }

  testing::TempDir tmp_{"quenlow-webpair"};
  testing::ScopedDataDir data_{tmp_.path() / "data", 8270};
  testing::CapturedLog log_;
  std::filesystem::path game_;
  std::unique_ptr<WebService> service_;
  std::optional<testing::ScopedEnv> base_;
  std::atomic<int64_t> now_{1'000'000};
  std::mutex mutex_;
  std::vector<int64_t> pauses_;
  // The poll thread calls this, so set it before starting a pairing and change it only after
  // settle() has returned.
  std::function<void(size_t)> on_pause_;
  bool game_known_ = true;
  std::vector<std::string> opened_;
  // Records each address instead of opening a browser.
  webpair::Opener opener_ = [this](const std::string& url) { opened_.push_back(url); };
};

TEST_F(WebpairFlow, StartWaitsWithTheDefaultsAndConnects) {
  serve({.approve_after_polls = 2});
  webpair::Pairing pairing(env());
  const Json waiting = pairing.start(opener_);
  EXPECT_EQ(waiting["state"], "waiting");
  EXPECT_EQ(waiting["interval"], 3);
  // The default lifetime is 600 seconds, counted from the test clock's start.
  EXPECT_EQ(waiting["expires"], 1'000'000 + 600);
  EXPECT_FALSE(waiting.contains("secret"));
  EXPECT_EQ(waiting["base"], service_->base_url());  // the trailing "/" dropped
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], waiting["verify_url"]);
  // Twelve characters and two hyphens.
  EXPECT_EQ(waiting["display"].get<std::string>().size(), 14u);  // "ABCD-EFGH-JKLM"

  const Json done = settle(pairing);
  EXPECT_EQ(done["state"], "connected");
  // Approval comes with the second poll, and each poll follows a 3 second pause, so 6 seconds have
  // passed.
  EXPECT_EQ(done["connected_at"], 1'000'000 + 6);
  EXPECT_EQ(done["connected_to"], "https://sync.example.net/v1/ingest");
  EXPECT_EQ(pauses(), (std::vector<int64_t>{3, 3}));
  EXPECT_EQ(setup::web_connected(game_), "https://sync.example.net/v1/ingest");
  const auto calls = service_->calls();
  // One start and two polls.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "/api/pair/start {\"label\":\"Quenlow 1.3.0 on Windows\"}");
  EXPECT_NE(log_.text().find("Connected this PC to the website (" + service_->base_url() + ")"), std::string::npos);
  EXPECT_EQ(log_.text().find("secret-"), std::string::npos) << log_.text();

  // Disconnecting twice: the second finds nothing to remove and still succeeds.
  for (int i = 0; i < 2; ++i) {
    const Json off = pairing.disconnect();
    EXPECT_EQ(off["state"], "disconnected");
    EXPECT_TRUE(off["connected_to"].is_null());
  }
}

TEST_F(WebpairFlow, IntervalAndLifetimeFromTheService) {
  serve({.interval = 1, .expires_in = 5});
  webpair::Pairing pairing(env());
  EXPECT_EQ(pairing.start(opener_)["interval"], 2);  // never faster than every 2 seconds
  const Json s = settle(pairing);
  EXPECT_EQ(s["state"], "expired");
  // The pauses end 2, 4 and 6 seconds after the start. The first two are still inside the
  // lifetime, so only the third brings the expiry.
  EXPECT_EQ(pauses(), (std::vector<int64_t>{2, 2, 2}));  // 6 s are past the 5 s lifetime
}

TEST_F(WebpairFlow, RefusalsAndAnUnreachableService) {
  serve();
  service_->set_reply("/api/pair/start", 503, "busy");
  // Status 200 is not enough: a reply without the secret is reported like an expired link.
  service_->set_reply("/api/pair/claim", 200, R"({"verify_url":"https://x"})");  // no secret
  webpair::Pairing pairing(env());
  EXPECT_EQ(pairing.start(opener_)["error"], "The website couldn't start connecting. Try again in a minute.");
  EXPECT_EQ(pairing.claim("ABCDEFGH2345", opener_)["error"],
            "That connect link has expired. Use Connect to website in Settings to try again.");

  const int port = service_->port();
  service_.reset();
  testing::ScopedEnv gone("TSY_WEB_BASE", "http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(pairing.start(opener_)["error"], "Couldn't reach the website (NetworkError).");
  testing::ScopedEnv plain("TSY_WEB_BASE", "http://example.com");  // plain http leaves no machine
  // The same Pairing reports a different error here, so the address is read anew on each start.
  EXPECT_EQ(pairing.start(opener_)["error"], "Couldn't reach the website (AddressError).");
  // None of the four failed attempts may have opened a page.
  EXPECT_TRUE(opened_.empty());

  // The refused address is still set, yet the error is about setup: the game folder is checked
  // first.
  game_known_ = false;
  const Json no_game = pairing.start(opener_);
  EXPECT_EQ(no_game["state"], "error");
  EXPECT_EQ(no_game["error"], "Finish setup first: the app needs to know where the game is installed.");
}

TEST_F(WebpairFlow, PollsLostOnTheNetworkAreRetriedOtherAnswersExpire) {
  serve({.approve_after_polls = 1});
  // The service is down for the first poll and back for the second.
  on_pause_ = [this](size_t n) {
    if (n == 1) service_->stop();
    // TSY_WEB_BASE is not set again, so the service has to come back on the same port.
    if (n == 2) service_->restart();
  };
  webpair::Pairing pairing(env());
  pairing.start(opener_);
  EXPECT_EQ(settle(pairing)["state"], "connected");
  EXPECT_EQ(pauses().size(), 2u);

  // Safe to clear only because settle() has seen the first pairing finish; the next start reuses
  // the same Pairing.
  on_pause_ = nullptr;
  service_->set_reply("/api/pair/poll", 200, R"({"status":"denied"})");
  pairing.start(opener_);
  EXPECT_EQ(settle(pairing)["state"], "expired");
}

TEST_F(WebpairFlow, BadApprovalsLeaveTheModsSettingsAlone) {
  serve();
  // The whole text is compared, so even a partial write by a refused approval would show.
  const std::string before = testing::read_text(game_ / std::string(setup::MOD_SETTINGS));
  // In order: an address that isn't https, a token without the "tsy_" prefix, a token with a quote
  // in it, and an approval with neither address nor token.
  for (const char* approval : {R"({"status":"ok","url":"http://sync.example.net","token":"tsy_abc"})",
                               R"({"status":"ok","url":"https://sync.example.net","token":"abc"})",
                               R"({"status":"ok","url":"https://sync.example.net","token":"tsy_a'b"})",
                               R"({"status":"ok"})"}) {
    service_->set_reply("/api/pair/poll", 200, approval);
    webpair::Pairing pairing(env());
    pairing.start(opener_);
    const Json s = settle(pairing);
    EXPECT_EQ(s["state"], "error") << approval;
    EXPECT_FALSE(s["error"].get<std::string>().empty()) << approval;
    EXPECT_EQ(testing::read_text(game_ / std::string(setup::MOD_SETTINGS)), before) << approval;
  }
}

TEST_F(WebpairFlow, ACancelWhileAPollIsOutWins) {
  serve({.approve_after_polls = 1});
  service_->hold_polls();
  webpair::Pairing pairing(env());
  pairing.start(opener_);
  // Without this wait the cancel could come before the poll is sent, and the test would no longer
  // cover an approval arriving late.
  ASSERT_TRUE(testing::wait_until([&] { return service_->waiting_polls() == 1; }));
  EXPECT_EQ(pairing.cancel()["state"], "idle");
  service_->release_polls();  // the approval arrives for a pairing that was cancelled
  ASSERT_TRUE(testing::wait_until([&] { return service_->count("/api/pair/poll") == 1; }));
  // The poll thread is done once the Pairing can be destroyed; until then the state stays idle.
  EXPECT_EQ(pairing.status()["state"], "idle");
  // The late approval must not reach the mod's settings either, whatever the status says.
  EXPECT_FALSE(setup::web_connected(game_).has_value());
}

TEST_F(WebpairFlow, ARememberedCodeIsClaimedOnceAndWaitsForTheGameFolder) {
  serve({.approve_after_polls = 1});
  // The arguments are tried in order and "--installer" yields no code. The link's code is well
  // formed too, so only its later place makes it lose.
  webpair::remember_installer({"--installer", "D:\\Downloads\\Quenlow-Setup-ABCDEFGH2345 (2).exe",
                               "tessaria://connect/ZZZZZZZZZZZZ"});
  EXPECT_EQ(settings::load()["pending_pair_code"], "ABCDEFGH2345");  // the first code found

  webpair::Pairing pairing(env());
  game_known_ = false;
  pairing.claim_pending(opener_);  // no game folder yet: the code stays
  EXPECT_EQ(pairing.status()["pending_code"], true);
  EXPECT_EQ(service_->count("/api/pair/claim"), 0u);

  game_known_ = true;
  std::vector<std::thread> threads;
  // Four callers race for one remembered code; the single claim counted below shows that just one
  // of them gets it.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { pairing.claim_pending(opener_); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(settle(pairing)["state"], "connected");
  EXPECT_EQ(service_->count("/api/pair/claim"), 1u);
  // The claim is the first call, so a remembered code doesn't go through "/api/pair/start".
  EXPECT_EQ(service_->calls()[0], "/api/pair/claim {\"code\":\"ABCDEFGH2345\",\"label\":\"Quenlow 1.3.0 on Windows\"}");
  EXPECT_TRUE(settings::load()["pending_pair_code"].is_null());
  EXPECT_EQ(pairing.status()["pending_code"], false);
}

}  // namespace
}  // namespace quenlow
