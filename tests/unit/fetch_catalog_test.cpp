// The catalog downloader against the local data site: real sockets, real files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "catalog/fetch_catalog.h"
#include "base/settings.h"
#include "lib/data_site.h"
#include "support/test_support.h"
#include "unit/fetch_catalog_site.h"
#include "util/http_client.h"

namespace quenlow::testing {
namespace {

using tools::DataSite;
using tools::Fault;
using tools::FaultKind;

// Files one full run of the small site fetches: 14 summaries, 18 tables, 2 ids in 6 detail categories.
constexpr size_t FULL_RUN_FILES = 14 + 18 + 2 * 6;

// Each test serves the files under site_root through its own DataSite and downloads them into
// catalog, which does not exist until a run creates it. Changing site_root between runs plays a
// new release of the site, and faults set on the DataSite play a failing one.
class FetchCatalog : public ::testing::Test {
 protected:
  // Two ids in each category, the number FULL_RUN_FILES is worked out from.
  void SetUp() override { write_small_site(site_root.path(), "1"); }

  // Leaves details at its default, which includes research. The callbacks capture this fixture, so
  // the options must not outlive the test.
  fetch_catalog::Options options(const DataSite& site) {
    fetch_catalog::Options o;
    o.base = site.base_url();
    o.catalog_dir = catalog;
    o.progress = [this](const std::string& line) { lines.push_back(line); };
    // Records the wait instead of sleeping, so the retry tests take no real time and can check the
    // exact delays.
    o.retry.sleep = [this](std::chrono::milliseconds ms) { waits.push_back(ms.count()); };
    return o;
  }

  // Clears the lines, waits and request counts first, so the checks after a call cover that run
  // alone. Tests that call fetch_catalog::run directly have to do this themselves.
  std::vector<std::string> run(DataSite& site) {
    lines.clear();
    waits.clear();
    site.reset_counts();
    return fetch_catalog::run(options(site));
  }

  TempDir site_root{"quenlow-site"};
  TempDir data{"quenlow-data"};
  // Built from data.path(), so it must stay declared after data: members are initialized in the
  // order of declaration.
  fs::path catalog = data.path() / "catalog";
  std::vector<std::string> lines;
  std::vector<long> waits;
};

TEST_F(FetchCatalog, FreshRunFetchesEverythingThenUnchangedCostsOneRequest) {
  DataSite site({site_root.path()});
  EXPECT_TRUE(run(site).empty());
  // One request for version.txt and 44 for the files, 45 in all.
  EXPECT_EQ(site.total_requests(), 1 + FULL_RUN_FILES);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "catalog version 1 (new)");
  EXPECT_EQ(lines.back(), "done");
  // The site's file ends in a newline and the stored one does not: the version is trimmed, unlike
  // the tables and details.
  EXPECT_EQ(read_text(catalog / "version.txt"), "1");
  // Stored byte for byte, in the local layout.
  EXPECT_EQ(read_text(catalog / "summary" / "ship.json"), read_text(site_root / "ship" / "summary.json"));
  // The "en" folder of the site is dropped locally, and ship/summary.json above becomes
  // summary/ship.json.
  EXPECT_EQ(read_text(catalog / "translations" / "loyalty.json"),
            read_text(site_root.path() / "translations" / "en" / "loyalty.json"));
  EXPECT_EQ(read_text(catalog / "research" / "2.json"), read_text(site_root.path() / "research" / "2.json"));
  EXPECT_FALSE(fs::exists(catalog / "failures.txt"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  summaries+translations: 32/32"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  mission details: 2/2"), lines.end());

  // The version matches and no file is missing, so asking for the version is all that is left to
  // do.
  EXPECT_TRUE(run(site).empty());
  EXPECT_EQ(site.total_requests(), 1u);
  EXPECT_EQ(site.requests("/version.txt"), 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{"catalog version 1 (unchanged)", "done"}));
}

TEST_F(FetchCatalog, UnchangedVersionFetchesOnlyMissingFiles) {
  DataSite site({site_root.path()});
  ASSERT_TRUE(run(site).empty());
  fs::remove(catalog / "mission" / "2.json");
  fs::remove(catalog / "translations" / "traits.json");
  EXPECT_TRUE(run(site).empty());
  // The version and the two removed files.
  EXPECT_EQ(site.total_requests(), 3u);
  EXPECT_EQ(site.requests("/mission/2.json"), 1u);
  EXPECT_EQ(site.requests("/translations/en/traits.json"), 1u);
  EXPECT_TRUE(fs::exists(catalog / "mission" / "2.json"));
}

TEST_F(FetchCatalog, NewVersionFetchesEverythingAgain) {
  DataSite site({site_root.path()});
  ASSERT_TRUE(run(site).empty());
  // Every file is still present locally, so only the changed version can cause the new downloads.
  write_small_site(site_root.path(), "2");
  EXPECT_TRUE(run(site).empty());
  EXPECT_EQ(site.total_requests(), 1 + FULL_RUN_FILES);
  EXPECT_EQ(lines.front(), "catalog version 2 (new)");
  EXPECT_EQ(read_text(catalog / "version.txt"), "2");
  EXPECT_NE(read_text(catalog / "ship" / "1.json").find("\"version\": \"2\""), std::string::npos);
}

TEST_F(FetchCatalog, NotFoundIsOneFailureWithoutRetry) {
  DataSite site({site_root.path()});
  site.set_fault("/mission/2.json", {FaultKind::not_found});
  const auto failures = run(site);
  // A failure reads as the full address, a colon and the reason. The address carries the site's
  // version as a query, while the site counts requests by path alone.
  const std::string expected = site.base_url() + "/mission/2.json?version=1: HTTP 404";
  EXPECT_EQ(failures, std::vector<std::string>{expected});
  EXPECT_EQ(site.requests("/mission/2.json"), 1u);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(read_text(catalog / "failures.txt"), expected);
  // A single failure does not stop the new version from being recorded.
  EXPECT_EQ(read_text(catalog / "version.txt"), "1");
  EXPECT_EQ(lines[lines.size() - 2], "1 failures (see data/catalog/failures.txt)");
  EXPECT_EQ(lines.back(), "done");
}

// Checks both sides of the limit: with 50 failures version 2 is recorded, with 51 the stored
// version stays at 1, so a later run still sees version 2 as new.
TEST_F(FetchCatalog, MoreThanFiftyFailuresKeepTheOldVersion) {
  struct Case {
    int missing;
    std::string version_after;
  };
  for (const Case& c : {Case{50, "2"}, Case{51, "1"}}) {
    SCOPED_TRACE(c.missing);
    // A fresh site for each case, declared before the DataSite that serves it so that it is
    // removed after it.
    TempDir root{"quenlow-site"};
    write_small_site(root.path(), "1");
    DataSite site({root.path()});
    fs::remove_all(catalog);
    ASSERT_TRUE(run(site).empty());
    // Version 2 lists more ships than the site has files for.
    write_small_site(root.path(), "2");
    // Ids from 1000 up have no detail file, so each one gives exactly one 404; with 50 missing
    // they run from 1000 to 1049.
    std::string summary = "[{\"id\": 1}, {\"id\": 2}";
    for (int i = 0; i < c.missing; ++i) summary += fmt::format(", {{\"id\": {}}}", 1000 + i);
    write_text(root.path() / "ship" / "summary.json", summary + "]");

    const auto failures = run(site);
    EXPECT_EQ(failures.size(), size_t(c.missing));
    const std::string text = read_text(catalog / "failures.txt");
    // Failures are joined by newlines with none at the end, so 50 failures give 49.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.missing - 1);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(read_text(catalog / "version.txt"), c.version_after);
    // The files that did come are the new ones either way.
    EXPECT_NE(read_text(catalog / "ship" / "1.json").find("\"version\": \"2\""), std::string::npos);
  }
}

TEST_F(FetchCatalog, BadBodiesNeverReplaceAGoodFile) {
  DataSite site({site_root.path()});
  ASSERT_TRUE(run(site).empty());
  const std::string good = read_text(catalog / "ship" / "1.json");
  // The version has to change, or the second run would find ship/1.json in place and never ask for
  // it.
  write_small_site(site_root.path(), "2");
  site.set_fault("/ship/1.json", {FaultKind::html});
  const auto failures = run(site);
  ASSERT_EQ(failures.size(), 1u);
  // rfind with position 0 tests for a prefix. The reason after the address is left open.
  EXPECT_EQ(failures[0].rfind(site.base_url() + "/ship/1.json?version=2: ", 0), 0u);
  EXPECT_EQ(site.requests("/ship/1.json"), 1u);  // a bad body is not a network error: no retry
  EXPECT_EQ(read_text(catalog / "ship" / "1.json"), good);
  // The rejected body leaves no temporary file beside the good one.
  EXPECT_FALSE(fs::exists(catalog / "ship" / "1.json.tmp"));
}

TEST_F(FetchCatalog, RetriesServerErrorsAndDroppedConnectionsWithGrowingWaits) {
  struct Case {
    const char* name;
    Fault fault;
    size_t requests;
    std::vector<long> waits;
    bool fails;
  };
  // The number in a fault is how many requests it spoils before the file is served normally; -1
  // never stops. Waits grow by a second each time, and requests are one more than waits: the last
  // case makes four tries with waits of 1000, 2000 and 3000 ms and then gives up.
  const std::vector<Case> cases = {
      {"500 once", {FaultKind::server_error, 1}, 2, {1000}, false},
      {"dropped twice", {FaultKind::drop, 2}, 3, {1000, 2000}, false},
      {"500 always", {FaultKind::server_error, -1}, 4, {1000, 2000, 3000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the file fetched in an earlier case would still be there and would not be
    // requested again.
    fs::remove_all(catalog);
    DataSite site({site_root.path()});
    site.set_fault("/officer/1.json", c.fault);
    const auto failures = run(site);
    EXPECT_EQ(site.requests("/officer/1.json"), c.requests);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(failures.size(), c.fails ? 1u : 0u);
    if (c.fails) EXPECT_NE(failures[0].find(": HTTP 500"), std::string::npos);
    EXPECT_EQ(fs::exists(catalog / "officer" / "1.json"), !c.fails);
  }
}

TEST_F(FetchCatalog, ExtraDetailCategoriesAreFetchedOnce) {
  DataSite site({site_root.path()});
  auto o = options(site);
  // Research is listed twice and mission is fetched by default anyway, yet neither may be
  // requested twice. System is not listed and comes as a default.
  o.details = {"research", "mission", "research"};
  fetch_catalog::run(o);
  for (const char* path : {"/research/1.json", "/research/2.json", "/mission/1.json", "/system/2.json"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(site.requests(path), 1u);
  }
  EXPECT_EQ(site.requests("/hostile/1.json"), 0u);
  // Without extras, research details stay away.
  fs::remove_all(catalog);
  // This test bypasses run(), so the counts of the first download must be reset here or the checks
  // below would include them.
  site.reset_counts();
  o.details = {};
  fetch_catalog::run(o);
  EXPECT_EQ(site.requests("/research/1.json"), 0u);
  EXPECT_EQ(site.requests("/mission/1.json"), 1u);
}

// Without a version there is nothing to compare or record, so the run throws instead of returning
// a list of failures.
TEST_F(FetchCatalog, VersionFailureEndsTheRunBeforeAnythingElse) {
  DataSite site({site_root.path()});
  site.set_fault("/version.txt", {FaultKind::server_error});
  EXPECT_THROW(run(site), std::runtime_error);
  // The first try and three retries, all for version.txt.
  EXPECT_EQ(site.total_requests(), 4u);
  EXPECT_FALSE(fs::exists(catalog / "version.txt"));
  EXPECT_FALSE(fs::exists(catalog / "summary"));
}

TEST_F(FetchCatalog, MissingOrUnsafeSummaryEntriesBecomeFailures) {
  DataSite site({site_root.path()});
  // Of the six entries only 1 and 2 are usable. The text "2" names the same file as the number 2,
  // while a path, a missing id and an id with a space are each reported.
  write_text(site_root.path() / "building" / "summary.json",
             R"([{"id": 1}, {"id": "../../escape"}, {"name": "no id"}, {"id": "a b"}, {"id": 2}, {"id": "2"}])");
  site.set_fault("/system/summary.json", {FaultKind::not_found});
  const auto failures = run(site);
  EXPECT_EQ(failures.size(), 5u);  // the system summary, "no summary for system", three bad ids
  EXPECT_NE(std::find(failures.begin(), failures.end(), "no summary for system"), failures.end());
  // The ids come from the summary, so without it no detail of that category can be asked for.
  EXPECT_EQ(site.requests("/system/1.json"), 0u);
  EXPECT_TRUE(fs::exists(catalog / "building" / "2.json"));
  EXPECT_EQ(site.requests("/building/2.json"), 1u);  // listed twice, fetched once
  // From catalog/building, "../../escape" would lead to this path, outside the catalog; the next
  // check covers one level less.
  EXPECT_FALSE(fs::exists(data.path() / "escape.json"));
  EXPECT_FALSE(fs::exists(catalog / "escape.json"));
}

TEST_F(FetchCatalog, ProgressEveryTwoHundredFiftyAndAtTheEnd) {
  std::string summary = "[";
  for (int id = 1; id <= 260; ++id) {
    summary += fmt::format("{}{{\"id\": {}}}", id > 1 ? ", " : "", id);
    // An empty object is enough of a body, as only the number of files matters here.
    write_text(site_root.path() / "hostile" / fmt::format("{}.json", id), "{}");
  }
  write_text(site_root.path() / "hostile" / "summary.json", summary + "]");
  DataSite site({site_root.path()});
  auto o = options(site);
  o.details = {"hostile"};
  fetch_catalog::run(o);
  std::vector<std::string> hostile;
  for (const auto& line : lines)
    if (line.find("hostile details") != std::string::npos) hostile.push_back(line);
  // 250 is the one full step within 260, and the last line comes at the end although 260 is no
  // multiple of 250.
  EXPECT_EQ(hostile, (std::vector<std::string>{"  hostile details: 250/260", "  hostile details: 260/260"}));
}

// The names become part of paths and addresses, so they are checked before the first request,
// which the zero count at the end shows. Capitals are refused too.
TEST_F(FetchCatalog, UnknownCategoryNamesAreRefused) {
  DataSite site({site_root.path()});
  auto o = options(site);
  for (const char* bad : {"../x", "Mission", "", "a/b"}) {
    SCOPED_TRACE(bad);
    o.details = {bad};
    EXPECT_THROW(fetch_catalog::run(o), std::invalid_argument);
  }
  EXPECT_EQ(site.total_requests(), 0u);
}


TEST_F(FetchCatalog, HttpsWithTheTrustedTestCertificate) {
  if (!tools::DataSite::https_available()) GTEST_SKIP() << "no HTTPS test site in this build";
  DataSite site({site_root.path(), true});
  // Points the downloader at the site's own CA file for the length of this test.
  ScopedEnv ca("HL_CATALOG_CA_FILE", site.ca_file().string());
  EXPECT_TRUE(run(site).empty());
  EXPECT_EQ(read_text(catalog / "version.txt"), "1");
  EXPECT_EQ(site.total_requests(), 1 + FULL_RUN_FILES);
}

TEST_F(FetchCatalog, HttpsWithAnUntrustedCertificateFails) {
  if (!tools::DataSite::https_available()) GTEST_SKIP() << "no HTTPS test site in this build";
  DataSite site({site_root.path(), true});
  TempDir other;
  const auto stranger = tools::make_test_certificate(other.path());  // same names, another key
  // First no CA file is set at all, then one that belongs to a certificate with the same names but
  // another key, so matching host names alone must not be enough.
  for (const std::optional<fs::path>& ca : {std::optional<fs::path>(), std::optional(stranger.cert_file)}) {
    // Optional so that the variable is set only in the second round; it is lifted again at the end
    // of that round.
    std::optional<ScopedEnv> env;
    if (ca) env.emplace("HL_CATALOG_CA_FILE", ca->string());
    try {
      run(site);
      ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const std::runtime_error& e) {
      // A refused connection could also end in a runtime_error, so the text must show that the
      // certificate check was the cause.
      EXPECT_NE(std::string(e.what()).find("SSL"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(catalog / "version.txt"));
  }
}

TEST(FetchCatalogAddress, PlainHttpOnlyToThisMachine) {
  // Plain http is accepted for the whole 127.x.x.x range, ::1 and localhost, with scheme and host
  // in either case; https may go to other hosts.
  for (const char* ok : {"http://127.0.0.1:8080", "http://localhost/catalog", "http://[::1]:81/", "http://127.9.9.9",
                         "HTTP://LOCALHOST", "https://data.example.org/x", "https://[2001:db8::1]:8443"}) {
    SCOPED_TRACE(ok);
    EXPECT_NO_THROW(http_client::parse_url(ok));
  }
  for (const char* bad : {"http://example.com", "http://128.0.0.1", "http://127.0.0.1.evil.example",
                          "http://10.0.0.1", "http://localhost.example.org", "http://[::2]", "ftp://127.0.0.1",
                          "https://user:pw@example.org", "example.org", "https://", "https://host:99999",
                          "https://host/a b"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(http_client::parse_url(bad), http_client::AddressError);
  }
  fetch_catalog::Options o;
  o.base = "http://example.com/catalog";
  o.catalog_dir = fs::temp_directory_path() / "quenlow-never-made";
  // Shows that run() applies the same address rule itself and does not leave it to the caller.
  try {
    fetch_catalog::run(o);
    ADD_FAILURE() << "plain http to another host was used";
  } catch (const http_client::AddressError& e) {
    EXPECT_NE(std::string(e.what()).find("http:// is allowed only"), std::string::npos) << e.what();
  }
}

TEST(FetchCatalogAddress, BaseFromSettingsThenEnvironment) {
  TempDir data;
  ScopedDataDir scoped(data.path());
  // A value set on the machine running the tests would otherwise win over the default and the
  // settings.
  testing::unset_env("HL_CATALOG_BASE");
  EXPECT_EQ(fetch_catalog::catalog_base(), fetch_catalog::DEFAULT_CATALOG_BASE);
  // The trailing slash is removed, since paths are added to the base with a slash of their own.
  settings::save({{"catalog_base", "https://mirror.example.net/vrk/"}});
  EXPECT_EQ(fetch_catalog::catalog_base(), "https://mirror.example.net/vrk");
  {
    // The environment wins over the saved setting. The inner scope ends it before the last check,
    // where it would otherwise hide the bad setting.
    ScopedEnv env("HL_CATALOG_BASE", "http://127.0.0.1:9999");
    EXPECT_EQ(fetch_catalog::catalog_base(), "http://127.0.0.1:9999");
  }
  settings::save({{"catalog_base", "http://mirror.example.net"}});
  // Saving the address goes through; it is refused when it is read for use.
  EXPECT_THROW(fetch_catalog::catalog_base(), http_client::AddressError);
}

}  // namespace
}  // namespace quenlow::testing
