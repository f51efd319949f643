// The real quenlow-fetch-catalog program against the local data site.
#include <gtest/gtest.h>

#include "lib/data_site.h"
#include "support/test_support.h"
#include "unit/fetch_catalog_site.h"

namespace quenlow::testing {
namespace {

// Each test must fill root and then create site before it calls run(), because run() reads the
// base URL through site. Members are destroyed in reverse order, so the server goes before the
// folder it serves. The data folder outlives each run() within a test, so a second run finds what
// the first one stored.
class FetchCatalogProgram : public ::testing::Test {
 protected:
  // Returns the exit code, or -1 when wait() gives none; out and err hold the output of the latest
  // run only.
  int run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra_env = {}) {
    std::map<std::string, std::string> env = {{"HOLLIN_DATA", data.path().string()},
                                              {"HL_CATALOG_BASE", site->base_url()}};
    // Applied last, so a test can replace a default such as HL_CATALOG_BASE.
    for (const auto& [k, v] : extra_env) env[k] = v;
    ChildProcess child(bin_dir() / "quenlow-fetch-catalog", args, env, logs.path());
    const auto code = child.wait(std::chrono::seconds(120));
    out = child.stdout_text();
    err = child.stderr_text();
    return code.value_or(-1);
  }

  TempDir root{"quenlow-site"};
  TempDir data{"quenlow-data"};
  TempDir logs{"quenlow-logs"};
  std::unique_ptr<tools::DataSite> site;
  std::string out, err;
};

TEST_F(FetchCatalogProgram, DownloadsThenFailsWithTooManyFailures) {
  write_small_site(root.path(), "1");
  site = std::make_unique<tools::DataSite>(tools::DataSite::Options{root.path()});
  EXPECT_EQ(run({"--details", "research", "mission"}), 0) << out << err;
  EXPECT_EQ(out.rfind("catalog version 1 (new)\n", 0), 0u) << out;
  EXPECT_NE(out.find("\ndone\n"), std::string::npos) << out;
  EXPECT_EQ(read_text(data.path() / "catalog" / "version.txt"), "1");
  EXPECT_EQ(site->requests("/research/1.json"), 1u);
  EXPECT_EQ(site->requests("/mission/1.json"), 1u);

  // Version 2 lists 51 ships the site has no files for.
  write_small_site(root.path(), "2");
  std::string summary = "[{\"id\": 1}";
  // Adds ids 500 to 550 beside id 1, one more than fifty missing files.
  for (int i = 0; i < 51; ++i) summary += fmt::format(", {{\"id\": {}}}", 500 + i);
  write_text(root.path() / "ship" / "summary.json", summary + "]");
  EXPECT_EQ(run({}), 1) << out << err;
  EXPECT_NE(out.find("51 failures (see data/catalog/failures.txt)\ndone\n"), std::string::npos) << out;
  // The failed run must leave the stored version at 1, not claim version 2.
  EXPECT_EQ(read_text(data.path() / "catalog" / "version.txt"), "1");
}

TEST_F(FetchCatalogProgram, HttpsWithTheTestCertificateAndForce) {
  write_small_site(root.path(), "1");
  site = std::make_unique<tools::DataSite>(tools::DataSite::Options{root.path(), true});
  const std::map<std::string, std::string> ca = {{"HL_CATALOG_CA_FILE", site->ca_file().string()}};
  EXPECT_EQ(run({}, ca), 0) << out << err;
  // Without this, the count checked below would include the first run's request for the same ship.
  site->reset_counts();
  EXPECT_EQ(run({"--force"}, ca), 0) << out << err;
  EXPECT_EQ(out.rfind("catalog version 1 (new)\n", 0), 0u) << out;
  EXPECT_EQ(site->requests("/ship/2.json"), 1u);
}

TEST_F(FetchCatalogProgram, RefusesPlainHttpToAnotherHostAndBadArguments) {
  write_small_site(root.path(), "1");
  site = std::make_unique<tools::DataSite>(tools::DataSite::Options{root.path()});
  EXPECT_EQ(run({}, {{"HL_CATALOG_BASE", "http://example.com/catalog"}}), 1);
  EXPECT_NE(err.find("http:// is allowed only"), std::string::npos) << err;
  EXPECT_EQ(run({"--bogus"}), 2);
  EXPECT_EQ(run({"--details", "../escape"}), 1);
  // The last two runs use the local site, so zero shows they stopped before fetching.
  EXPECT_EQ(site->total_requests(), 0u);
}

}  // namespace
}  // namespace quenlow::testing
