// The gate report routes of the real quenlow-dashboard over HTTP, on the small sample catalog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "sample_dashboard.h"
#include "support/test_support.h"
#include "util/files.h"
#include "util/json.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;

// One dashboard process serves the whole suite, while the file of user reports is deleted before
// each test. Tests address missions by index into unique_, which is filled once and only read
// afterwards.
class GateRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new testing::SampleDashboard("quenlow-gates");
    // Missions whose name no other mission shares, picked up in a system.
    auto list = Json::parse(app_->get("/api/missions")->body);
    // Names are counted in a first pass, so both holders of a shared name are dropped, not just
    // the second. A report gives the required mission by name, and the tests expect one known id
    // back, which a shared name would leave open.
    std::map<std::string, int> seen;
    for (const Json& m : list["missions"]) seen[m["name"].get<std::string>()]++;
    for (const Json& m : list["missions"])
      if (seen[m["name"].get<std::string>()] == 1 && !m["pickup"].empty()) unique_.push_back(m);
    // The highest index used is 8, from name(i + 1) with i = 7 in the concurrent test, so ten
    // entries cover every access.
    ASSERT_GE(unique_.size(), 10u);
  }
  static void TearDownTestSuite() { delete app_; }
  // Removing a file that isn't there is no error, so this also works before the first report is
  // written.
  void SetUp() override { fs::remove(user_file()); }

  static httplib::Client client() { return app_->client(); }
  static httplib::Result post(const std::string& path, const std::string& body) { return app_->post(path, body); }
  static fs::path user_file() { return app_->data() / "user_gates.json"; }
  // A missing file counts as an empty list, so "no reports" compares equal whether the file was
  // never written or holds [].
  static Json user_rows() {
    auto text = files::read(user_file());
    return text ? Json::parse(*text) : Json::array();
  }
  static int64_t id(size_t i) { return unique_[i]["id"].get<int64_t>(); }
  static std::string name(size_t i) { return unique_[i]["name"].get<std::string>(); }

  static inline testing::SampleDashboard* app_ = nullptr;
  static inline std::vector<Json> unique_;
};

TEST_F(GateRoutes, ReportLocksTheMissionAndRemoveTakesItBack) {
  // The request names the required mission by text, but the stored row must hold its id; removal
  // further down sends the id instead.
  auto res = post("/api/gates", Json{{"mission", id(0)}, {"requires", name(1)}}.dump());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(Json::parse(res->body), (Json{{"ok", true}}));
  const Json rows = user_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["mission"], id(0));
  EXPECT_EQ(rows[0]["requires"], id(1));

  // Asking the running server, not just reading the file, shows that the report takes effect
  // without a restart.
  const Json detail = Json::parse(client().Get(("/api/mission/" + std::to_string(id(0))).c_str())->body);
  ASSERT_EQ(detail["requires"].size(), 1u) << detail["requires"];
  EXPECT_EQ(detail["requires"][0]["source"], "you");

  res = post("/api/gates/remove", Json{{"mission", id(0)}, {"requires", id(1)}}.dump());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(user_rows(), Json::array());
  const Json after = Json::parse(client().Get(("/api/mission/" + std::to_string(id(0))).c_str())->body);
  EXPECT_EQ(after["requires"], Json::array());
}

TEST_F(GateRoutes, BadReportsAreRefusedAndChangeNothing) {
  // One valid row is stored first, so a refused request that emptied the file would be noticed as
  // well as one that added to it.
  ASSERT_EQ(post("/api/gates", Json{{"mission", id(0)}, {"requires", name(2)}}.dump())->status, 200);
  const Json before = user_rows();
  const std::string huge(5000, 'x');
  struct Case {
    const char* what;
    std::string path, body;
    const char* error;  // part of the answer's error
  };
  // Each case breaks one thing and expects an error that points at it. The 5000-character name
  // must give "too long" and not "No mission called", so the length has to be judged before the
  // lookup.
  const Case cases[] = {
      {"no body", "/api/gates", "", "'mission'"},
      {"a list", "/api/gates", "[1]", "JSON object"},
      {"mission as text", "/api/gates", R"({"mission":"12","requires":"A"})", "'mission'"},
      {"fractional mission", "/api/gates", R"({"mission":1.5,"requires":"A"})", "'mission'"},
      {"requires as number", "/api/gates", R"({"mission":1,"requires":5})", "'requires'"},
      {"system as text", "/api/gates", Json{{"mission", id(0)}, {"requires", name(1)}, {"system", "yes"}}.dump(), "'system'"},
      {"huge name", "/api/gates", Json{{"mission", id(0)}, {"requires", huge}}.dump(), "too long"},
      {"unknown name", "/api/gates", Json{{"mission", id(0)}, {"requires", "No Such Mission Anywhere"}}.dump(), "No mission called"},
      {"unknown mission", "/api/gates", Json{{"mission", 999999999}, {"requires", name(1)}}.dump(), "Unknown mission."},
      {"remove without ids", "/api/gates/remove", "{}", "'requires'"},
      {"remove with text system", "/api/gates/remove", R"({"mission":1,"requires":2,"system":"x"})", "'system'"},
  };
  for (const Case& c : cases) {
    auto res = post(c.path, c.body);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, 400) << c.what << ": " << res->body;
    const Json answer = Json::parse(res->body);
    EXPECT_EQ(answer["ok"], false) << c.what;
    EXPECT_NE(answer["error"].get<std::string>().find(c.error), std::string::npos) << c.what << ": " << res->body;
  }
  EXPECT_EQ(user_rows(), before);
  // Not JSON at all: no answer, nothing changed.
  auto broken = post("/api/gates", "{not json");
  // A dropped connection makes broken false and passes too; only a 200 answer fails here.
  EXPECT_FALSE(broken && broken->status == 200);
  EXPECT_EQ(user_rows(), before);
}

// All eight threads report a different requirement for the same mission. If two of them read the
// old rows and then wrote their own version, one id would be gone from the final set.
TEST_F(GateRoutes, ConcurrentReportsAllLand) {
  constexpr size_t N = 8;
  std::vector<std::thread> threads;
  // Sized up front so that each thread writes its own element and the vector never reallocates
  // under them.
  std::vector<int> statuses(N, 0);
  for (size_t i = 0; i < N; ++i)
    threads.emplace_back([i, &statuses] {
      auto res = post("/api/gates", Json{{"mission", id(0)}, {"requires", name(i + 1)}}.dump());
      // -1 marks a request without an answer, which has no status to read.
      statuses[i] = res ? res->status : -1;
    });
  // Joining comes before the statuses are read, and before the vector is destroyed, since
  // destroying a joinable thread ends the program.
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(statuses[i], 200) << i;
  // Sets are compared because the rows land in whatever order the threads finish.
  std::set<int64_t> required;
  for (const Json& row : user_rows()) required.insert(row["requires"].get<int64_t>());
  std::set<int64_t> expected;
  for (size_t i = 0; i < N; ++i) expected.insert(id(i + 1));
  EXPECT_EQ(required, expected);
}

}  // namespace
}  // namespace quenlow
