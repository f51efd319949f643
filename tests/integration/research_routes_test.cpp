// The research route from the real programs over HTTP: the app on the small sample catalog with the
// sample account, a dashboard whose catalog has a broken research file, and one
// without a catalog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <set>

#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "receiver/merge.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Checks the research route against the catalog's own files, each test with its own folder and
// server. seed() builds a catalog and an account that fits it; it runs before the server starts.
// The tests then cover the full view and a single project, a research file cut in half and later
// mended, and a data folder with no catalog. The small helper opens a new connection for each
// request and gives an empty result if no response came, so callers assert it first.
httplib::Result get(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  return client.Get(path.c_str());
}

// A data folder with the small sample catalog and the sample account that matches it.
fs::path seed(const TempDir& tmp) {
  const fs::path data = tmp.path() / "data";
  const tools::CatalogGenOptions options{};
  tools::generate_catalog_local(data / "catalog", options);
  // The simulated account is built from the same options as the catalog, so its records refer to
  // things that exist there.
  tools::ModSim sim(tools::ModSimOptions::for_catalog(options));
  Json state = receiver::empty_state();
  // Uses the receiver's own merge code in this process, so the state has the shape a real sync
  // would give without starting a receiver.
  receiver::merge(state, receiver::as_records(sim.login_dump(2000)));
  testing::write_text(data / "state.json", json::compact(state));
  return data;
}

TEST(ResearchRoute, EveryProjectWithSuggestions) {
  TempDir tmp("quenlow-research");
  const fs::path data = seed(tmp);
  // Starts the "quenlow" program by name; the other tests here use the helper's default program.
  testing::RunningDashboard app(tmp.path(), "quenlow");
  auto res = get(app.port(), "/api/research");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const Json view = Json::parse(res->body);
  const Json summary = Json::parse(testing::read_text(data / "catalog" / "summary" / "research.json"));
  ASSERT_EQ(view["nodes"].size(), summary.size());

  // Ids of the projects that are ready and in a "Main" tree. The recommended ones must all come
  // from this set.
  std::set<int64_t> ready_main;
  int64_t counted = 0;
  for (const Json& n : view["nodes"])
    if (n["state"] == "ready" && n["tree_type"] == "Main") ready_main.insert(n["id"].get<int64_t>());
  // The counts by state must add up to the number of projects, so none is left out or counted
  // twice.
  for (const auto& [state, count] : view["counts"].items()) counted += count.get<int64_t>();
  EXPECT_EQ(counted, static_cast<int64_t>(summary.size()));
  ASSERT_FALSE(view["recommended"].empty()) << "the sample account has something to research";
  // At most 12 suggestions, however many projects are ready.
  EXPECT_LE(view["recommended"].size(), 12u);
  for (const Json& id : view["recommended"]) EXPECT_TRUE(ready_main.count(id.get<int64_t>())) << id;
  // A set, so a tree listed more than once counts once.
  std::set<std::string> trees;
  for (const Json& t : view["trees"]) trees.insert(t["tree"].get<std::string>());
  EXPECT_GE(trees.size(), 8u) << "every tree of the sample catalog";

  // One project in full, by the number after the last slash.
  const int64_t first = view["nodes"][0]["id"].get<int64_t>();
  auto one = get(app.port(), "/api/research/" + std::to_string(first));
  ASSERT_TRUE(one);
  ASSERT_EQ(one->status, 200) << one->body;
  EXPECT_EQ(Json::parse(one->body)["name"], view["nodes"][0]["name"]);
  EXPECT_FALSE(Json::parse(one->body)["levels"].empty());
  // A number without a project gives 404, while "x", which isn't a number, gives 500.
  auto unknown = get(app.port(), "/api/research/999999999");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  auto bad = get(app.port(), "/api/research/x");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 500);

  // Compares the raw bytes, so even a change in key order between the two answers would fail.
  auto again = get(app.port(), "/api/research");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, res->body) << "answered from cache between syncs";
}

TEST(ResearchRoute, BrokenResearchFileAnswersTheErrorUntilFixed) {
  TempDir tmp("quenlow-research-broken");
  const fs::path data = seed(tmp);
  const fs::path file = data / "catalog" / "research" /
                        (std::to_string(tools::catalog_ids(tools::CatalogGenOptions{}).research.front()) + ".json");
  const std::string good = testing::read_text(file);
  // Half of the text leaves the JSON unfinished; the good text is kept to put back later.
  testing::write_text(file, good.substr(0, good.size() / 2));
  testing::RunningDashboard dash(tmp.path());
  auto res = get(dash.port(), "/api/research");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  // The error must name the broken file, so that whoever reads it knows which one to replace.
  EXPECT_NE(Json::parse(res->body)["error"].get<std::string>().find(file.filename().string()), std::string::npos)
      << res->body;
  // The same server must recover without a restart, so the failed answer can't be one that is
  // kept.
  testing::write_text(file, good);
  res = get(dash.port(), "/api/research");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
}

TEST(ResearchRoute, ClosedWithoutCatalog) {
  TempDir tmp("quenlow-research-none");
  // The data folder exists but is empty, so only the catalog's absence is tested and not that of
  // the folder.
  fs::create_directories(tmp.path() / "data");
  testing::RunningDashboard dash(tmp.path());
  auto res = get(dash.port(), "/api/research");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(Json::parse(res->body), (Json{{"error", "catalog_missing"}}));
}

}  // namespace
}  // namespace quenlow
