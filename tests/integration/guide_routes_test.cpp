// The guide's routes and the mission detail's help lines, from the real program over HTTP on the
// small sample catalog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "lib/catalog_gen.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The id of the first entry of a catalog summary whose translated name is `name`.
int64_t id_named(const fs::path& catalog, const std::string& summary, const std::string& table, const std::string& key,
                 const std::string& name) {
  // The lookup takes two steps: the translation table turns key and text into a translation id,
  // then the summary entry with that loca_id gives the item's own id.
  const Json names = Json::parse(testing::read_text(catalog / "translations" / (table + ".json")));
  // Stays null when no translation matches; null equals no numeric loca_id, so the function then
  // returns 0.
  Json loca;
  for (const Json& t : names)
    if (t["key"] == key && t["text"] == name) {
      loca = t["id"];
      break;
    }
  for (const Json& item : Json::parse(testing::read_text(catalog / "summary" / (summary + ".json"))))
    if (item["loca_id"] == loca) return item["id"].get<int64_t>();
  // 0 means not found, and the tests assert against it before they use an id.
  return 0;
}

// The catalog, the data folder and the running program are built once and shared by all tests
// here, so a test that changes the folder must put it back before it ends.
class GuideRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempDir("quenlow-guide");
    const fs::path data = tmp_->path() / "data";
    const fs::path catalog = data / "catalog";
    tools::generate_catalog_local(catalog, tools::CatalogGenOptions{});
    ascend_key_ = id_named(catalog, "resource", "materials", "resource_name", "Ascend Key");
    rapid_ascension_ = id_named(catalog, "research", "research", "research_project_name", "Rapid Ascension");
    // Takes the first generated mission that has a detail file; with_detail_ stays 0 if there is
    // none.
    for (int64_t id : tools::catalog_ids(tools::CatalogGenOptions{}).missions)
      if (fs::exists(catalog / "mission" / (std::to_string(id) + ".json"))) {
        with_detail_ = id;
        break;
      }
    // The player owns exactly one Ascend Key. ResourceHelp relies on this amount: with need=3 the
    // tip must say 3 - 1 = 2 more. The file is written before the program starts.
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records", {{"resource", {{"1", {{"rid", ascend_key_}, {"amount", 1}}}}}}},
                  {"other", {{"profile", {{"level", 12}}}}}};
    testing::write_text(data / "state.json", json::compact(state));
    // The whole app: the guide's routes as the warm-up leaves them.
    app_ = new testing::RunningDashboard(tmp_->path(), "quenlow");
    port_ = app_->port();
  }
  static void TearDownTestSuite() {
    // The program is stopped before the folder it works in is given up.
    delete app_;
    delete tmp_;
  }

  // Checks the status and returns the parsed body. It uses EXPECT because ASSERT can't be used in
  // a function that returns a value, so a request without an answer is recorded as a failure and
  // gives null.
  static Json get_json(const std::string& path, int status = 200) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    auto res = client.Get(path.c_str());
    EXPECT_TRUE(res) << path;
    if (!res) return nullptr;
    EXPECT_EQ(res->status, status) << path << " " << res->body;
    return Json::parse(res->body);
  }

  static inline TempDir* tmp_ = nullptr;
  static inline testing::RunningDashboard* app_ = nullptr;
  static inline int port_ = 0;
  static inline int64_t ascend_key_ = 0, rapid_ascension_ = 0, with_detail_ = 0;
};

TEST_F(GuideRoutes, ResearchPath) {
  ASSERT_NE(rapid_ascension_, 0);
  const Json path = get_json("/api/research_path?id=" + std::to_string(rapid_ascension_));
  EXPECT_EQ(path["target"], "Rapid Ascension");
  ASSERT_FALSE(path["steps"].empty());
  // The target itself is the last step, after whatever has to come before it.
  EXPECT_EQ(path["steps"].back()["id"], rapid_ascension_);
  for (const Json& s : path["short"]) EXPECT_TRUE(s.contains("how")) << s.dump();  // help asked

  // An unknown id and a missing id both give 200 with an empty object, while text that is no
  // number gives 500.
  EXPECT_EQ(get_json("/api/research_path?id=999999999"), Json::object());
  EXPECT_EQ(get_json("/api/research_path"), Json::object());  // id 0
  EXPECT_NE(get_json("/api/research_path?id=abc", 500)["error"].get<std::string>().find("invalid whole number"),
            std::string::npos);
}

TEST_F(GuideRoutes, ResourceHelp) {
  ASSERT_NE(ascend_key_, 0);
  const Json help = get_json("/api/resource_help?id=" + std::to_string(ascend_key_) + "&need=3");
  EXPECT_EQ(help["id"], ascend_key_);
  EXPECT_EQ(help["name"], "Ascend Key");
  EXPECT_EQ(help["tips"][0], "You have 1 of 3 Ascend Key; you need 2 more.");
  EXPECT_TRUE(help["note"].is_string());
  EXPECT_TRUE(help["source"].is_string());
  EXPECT_EQ(help["path"]["target"], "Rapid Ascension");

  const Json plain = get_json("/api/resource_help?id=" + std::to_string(ascend_key_));
  // The same resource without need must not repeat the "1 of 3" tip, so that tip comes from the
  // parameter.
  EXPECT_NE(plain["tips"][0], "You have 1 of 3 Ascend Key; you need 2 more.");

  EXPECT_EQ(get_json("/api/resource_help?id=999999999", 404), (Json{{"error", "not_found"}}));
  // "nan" is listed because common float parsers accept it as a number, yet it is no usable
  // amount.
  for (const char* bad : {"/api/resource_help?id=x", "/api/resource_help?id=1&need=lots", "/api/resource_help?id=1&need=nan"})
    EXPECT_TRUE(get_json(bad, 500)["error"].is_string()) << bad;
}

TEST_F(GuideRoutes, MissionStepsCarryHelp) {
  ASSERT_NE(with_detail_, 0);
  const Json detail = get_json("/api/mission/" + std::to_string(with_detail_));
  ASSERT_FALSE(detail["steps"].empty());
  bool any = false;
  // One step with help is enough; steps without any are allowed.
  for (const Json& step : detail["steps"]) any = any || !step["how"].empty();
  EXPECT_TRUE(any) << detail["steps"].dump();
}

TEST_F(GuideRoutes, ClosedWithoutCatalog) {
  const fs::path version = tmp_->path() / "data" / "catalog" / "version.txt";
  // Moving version.txt away is enough to close the routes while the program keeps running.
  fs::rename(version, version.string() + ".away");
  httplib::Client client("127.0.0.1", port_);
  auto path = client.Get("/api/research_path?id=1");
  auto help = client.Get("/api/resource_help?id=1");
  // Put back before the first assertion, because a failed ASSERT leaves the test at once and would
  // leave the shared catalog closed for the others.
  fs::rename(version.string() + ".away", version);
  ASSERT_TRUE(path);
  ASSERT_TRUE(help);
  EXPECT_EQ(path->status, 503);
  EXPECT_EQ(help->status, 503);
}

}  // namespace
}  // namespace quenlow
