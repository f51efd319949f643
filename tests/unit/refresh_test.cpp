// The catalog refresh on its background thread, against the local data site.
#include <gtest/gtest.h>

#include <atomic>

#include "lib/data_site.h"
#include "base/settings.h"
#include "catalog/refresh.h"
#include "support/test_support.h"
#include "unit/fetch_catalog_site.h"

namespace quenlow::testing {
namespace {

// Each test gets its own site, data directory and reload counter. The refresh runs on another
// thread and uses these members, so it must be idle before they are destroyed.
class Refresh : public ::testing::Test {
 protected:
  void SetUp() override {
    write_small_site(root.path(), "7");
    // Points the refresh at the local site; scoped has already redirected the data directory by
    // now.
    settings::save({{"catalog_base", site.base_url()}});
  }
  void TearDown() override {
    // A test that stopped early may still hold this request, and waiting without releasing it
    // would not end well.
    site.release("/version.txt");
    wait_idle();
  }

  static void wait_idle() {
    ASSERT_TRUE(wait_until([] { return !refresh::refresh_status()["running"].get<bool>(); }));
  }

  TempDir root{"quenlow-site"};
  TempDir data{"quenlow-data"};
  ScopedDataDir scoped{data.path()};
  tools::DataSite site{{root.path()}};
  // Atomic because the callback may run on the refresh thread while the test reads it.
  std::atomic<int> reloads{0};
  std::function<void()> reload = [this] { ++reloads; };
};

TEST_F(Refresh, OneAtATimeThenReloadsTheCatalog) {
  // Holding the first request freezes the run at a known point, so the running status and the
  // refused second start can be checked without a race.
  site.hold("/version.txt");
  EXPECT_TRUE(refresh::refresh_catalog(reload));
  ASSERT_TRUE(wait_until([&] { return site.waiting("/version.txt") == 1; }));
  Json status = refresh::refresh_status();
  EXPECT_EQ(status["running"], true);
  EXPECT_EQ(status["progress"], "Starting...");
  EXPECT_EQ(status["output"], "");
  EXPECT_FALSE(refresh::refresh_catalog(reload));

  site.release("/version.txt");
  wait_idle();
  status = refresh::refresh_status();
  EXPECT_EQ(status["ok"], true);
  EXPECT_TRUE(status["last"].is_number());
  EXPECT_EQ(status["progress"], "done");
  const std::string output = status["output"];
  // rfind() with position 0 tests for a prefix.
  EXPECT_EQ(output.rfind("catalog version 7 (new)\nsummaries+translations: 32/32\n", 0), 0u) << output;
  EXPECT_NE(output.find("research details: 2/2\n"), std::string::npos) << output;  // the app adds research
  EXPECT_EQ(reloads, 1);
  // One request and one reload: the refused start did no work.
  EXPECT_EQ(site.requests("/version.txt"), 1u);

  // Unchanged: still good, and the catalog is reloaded again.
  EXPECT_TRUE(refresh::refresh_catalog(reload));
  wait_idle();
  status = refresh::refresh_status();
  EXPECT_EQ(status["ok"], true);
  EXPECT_EQ(status["output"], "catalog version 7 (unchanged)\ndone\n");
  EXPECT_EQ(reloads, 2);
}

TEST_F(Refresh, AFailedRunReportsTheErrorAndKeepsTheCatalog) {
  site.set_fault("/version.txt", {tools::FaultKind::not_found});
  EXPECT_TRUE(refresh::refresh_catalog(reload));
  wait_idle();
  const Json status = refresh::refresh_status();
  EXPECT_EQ(status["ok"], false);
  EXPECT_EQ(status["output"], "HTTP 404");
  EXPECT_EQ(reloads, 0);
}

TEST_F(Refresh, TooManyFailuresIsNotGood) {
  std::string summary = "[";
  // Lists missions 101 to 151, giving the 51 failures expected below.
  for (int id = 1; id <= 51; ++id) summary += fmt::format("{}{{\"id\": {}}}", id > 1 ? ", " : "", 100 + id);
  write_text(root.path() / "mission" / "summary.json", summary + "]");
  EXPECT_TRUE(refresh::refresh_catalog(reload));
  wait_idle();
  const Json status = refresh::refresh_status();
  EXPECT_EQ(status["ok"], false);
  // The run goes through to "done" and is still not good.
  EXPECT_NE(status["output"].get<std::string>().find("51 failures (see data/catalog/failures.txt)\ndone\n"),
            std::string::npos);
  EXPECT_LE(status["output"].get<std::string>().size(), 2000u);
  EXPECT_EQ(reloads, 0);
}

}  // namespace
}  // namespace quenlow::testing
