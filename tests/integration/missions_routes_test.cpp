// The mission and what's next routes of the real quenlow-dashboard over HTTP, on the small sample catalog.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>

#include "lib/catalog_gen.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Runs a real dashboard on a generated catalog and a hand-written state.json, then checks the
// status and JSON of its mission routes over HTTP. The first fixture uses the small catalog with
// one completed mission, and its tests share one server and one folder, so a test that changes a
// file there has to undo it. Setup writes the catalog and state before the server starts. The
// second fixture does the same with the full-size catalog and looks at the compressed list: its
// size, its time and its decoded text.
class MissionRoutes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempDir("quenlow-missions");
    const fs::path data = tmp_->path() / "data";
    tools::generate_catalog_local(data / "catalog", tools::CatalogGenOptions{});
    // Taken from the same default options as the generated catalog, so this id exists there; at(0)
    // throws if the catalog has no missions.
    first_ = tools::catalog_ids(tools::CatalogGenOptions{}).missions.at(0);
    // The tests' expected numbers come from here: level 12 is the ops that offsets are added to,
    // and the single mission record makes the completed count 1. The record's key is the id as
    // text, while "mid" holds it as a number.
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records", {{"mission", {{std::to_string(first_), {{"mid", first_}}}}}}},
                  {"other", {{"profile", {{"level", 12}}}}}};
    testing::write_text(data / "state.json", json::compact(state));
    server_ = new testing::RunningDashboard(tmp_->path());
    port_ = server_->port();
  }
  static void TearDownTestSuite() {
    // The server goes before the folder it was started on.
    delete server_;
    delete tmp_;
  }

  // Each request has its own client, so no connection state passes between tests. The result is
  // empty when no response came, which is why callers assert it before reading the status.
  static httplib::Result get(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    return client.Get(path.c_str());
  }

  static inline TempDir* tmp_ = nullptr;
  static inline testing::RunningDashboard* server_ = nullptr;
  static inline int port_ = 0;
  static inline int64_t first_ = 0;
};

TEST_F(MissionRoutes, ListWithDefaultAndGivenOffsets) {
  auto plain = get("/api/missions");
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200) << plain->body;
  EXPECT_EQ(plain->get_header_value("Content-Type"), "application/json");
  const Json list = Json::parse(plain->body);
  EXPECT_EQ(list["ops"], 12);
  // With no query the offsets are green 0 and yellow 3: 12 + 0 = 12 and 12 + 3 = 15. The next
  // request gives the same offsets by hand and must get the same bytes.
  EXPECT_EQ(list["thresholds"], (Json{{"green_max", 12}, {"yellow_max", 15}}));
  EXPECT_EQ(list["missions"].size(), tools::catalog_ids(tools::CatalogGenOptions{}).missions.size());
  EXPECT_EQ(list["counts"]["completed"], 1);

  auto same = get("/api/missions?green=0&yellow=3");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->body, plain->body);
  auto empty_values = get("/api/missions?green=&yellow=");  // empty counts as absent
  ASSERT_TRUE(empty_values);
  EXPECT_EQ(empty_values->body, plain->body);

  // Offsets may be negative: 12 - 2 = 10 for green, 12 + 10 = 22 for yellow.
  auto shifted = get("/api/missions?green=-2&yellow=10");
  ASSERT_TRUE(shifted);
  EXPECT_EQ(Json::parse(shifted->body)["thresholds"], (Json{{"green_max", 10}, {"yellow_max", 22}}));
}

TEST_F(MissionRoutes, BadNumbersAnswer500WithTheErrorText) {
  // Letters, a decimal point, an empty id after the slash and a number one above the int64 maximum
  // are all refused alike. An empty query value counts as absent, but an empty mission id is an
  // error.
  for (const char* path : {"/api/missions?yellow=abc", "/api/missions?green=1.5", "/api/mission/abc", "/api/mission/",
                           "/api/whats_next?yellow=abc", "/api/whats_next?yellow=1.5",
                           "/api/whats_next?yellow=9223372036854775808"}) {
    auto res = get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 500) << path;
    const Json body = Json::parse(res->body);
    EXPECT_NE(body["error"].get<std::string>().find("invalid whole number"), std::string::npos) << res->body;
  }
}

TEST_F(MissionRoutes, WhatsNextForAnyWholeOffset) {
  // The small catalog setup doesn't create this file; the test writes it under the running server.
  const fs::path triggers = tmp_->path() / "app" / "dashboard" / "storyline_triggers.json";
  struct Case {
    const char* what;
    std::string path;
    Json band;
  };
  // The band is ops plus the yellow offset: 12 + 3 = 15 by default, 12 + 5 = 17, 12 - 20 = -8.
  // Adding 12 to the int64 maximum would overflow, so the expected band there stays at the
  // maximum.
  const Case cases[] = {
      {"default", "/api/whats_next", 15},
      {"given", "/api/whats_next?yellow=5", 17},
      {"negative", "/api/whats_next?yellow=-20", -8},
      {"huge, clamped", "/api/whats_next?yellow=9223372036854775807", 9223372036854775807LL},
  };
  // An empty file, text that isn't JSON, an array in place of an object, and an object whose
  // entries have unexpected shapes: each must still give status 200 and all five lists, for each
  // offset.
  for (const char* file : {"", "not json", "[1]", R"({"A": 5, "B": {"kind": "event"}})"}) {
    fs::create_directories(triggers.parent_path());
    testing::write_text(triggers, file);
    for (const Case& c : cases) {
      auto res = get(c.path);
      ASSERT_TRUE(res) << c.what;
      ASSERT_EQ(res->status, 200) << c.what << " with triggers " << file << ": " << res->body;
      const Json wn = Json::parse(res->body);
      EXPECT_EQ(wn["band"], c.band) << c.what;
      EXPECT_EQ(wn["ops"], 12);
      for (const char* list : {"missed", "stretch", "current", "upcoming", "holodeck"})
        EXPECT_TRUE(wn[list].is_array()) << list;
    }
  }
  // The folder is shared, so the file goes away again; the last two requests then compare the
  // default with an explicit offset of 3 without it.
  fs::remove(triggers);
  auto plain = get("/api/whats_next");
  auto same = get("/api/whats_next?yellow=3");
  ASSERT_TRUE(plain && same);
  EXPECT_EQ(plain->body, same->body);
}

TEST_F(MissionRoutes, DetailByTheNumberAfterTheLastSlash) {
  auto res = get("/api/mission/" + std::to_string(first_));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const Json d = Json::parse(res->body);
  EXPECT_EQ(d["id"], first_);
  // True because the setup put a record for this mission in the state.
  EXPECT_EQ(d["completed"], true);
  EXPECT_TRUE(d["steps"].is_array());

  // Extra path parts before the last slash are ignored, so "x/" changes nothing.
  auto nested = get("/api/mission/x/" + std::to_string(first_));
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->status, 200);

  // A well-formed number that the catalog lacks is a 404, unlike text that isn't a number, which
  // is a 500.
  auto unknown = get("/api/mission/999999999");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(Json::parse(unknown->body), (Json{{"error", "not found"}}));
}

TEST_F(MissionRoutes, ClosedWithoutCatalog) {
  // Moving this one file away is enough for the running server to treat the catalog as missing;
  // the other catalog files stay in place.
  const fs::path version = tmp_->path() / "data" / "catalog" / "version.txt";
  fs::rename(version, version.string() + ".away");
  auto list = get("/api/missions");
  auto detail = get("/api/mission/" + std::to_string(first_));
  auto next = get("/api/whats_next");
  // Put back before the first assertion: a failing ASSERT returns from the test at once and would
  // leave the shared catalog closed for the tests after it.
  fs::rename(version.string() + ".away", version);
  ASSERT_TRUE(list);
  ASSERT_TRUE(detail);
  ASSERT_TRUE(next);
  EXPECT_EQ(list->status, 503);
  EXPECT_EQ(detail->status, 503);
  EXPECT_EQ(next->status, 503);
  EXPECT_EQ(Json::parse(list->body), (Json{{"error", "catalog_missing"}}));
}

// The list at full scale (a 1 MB body), as a browser asks for it: compressed at a fast setting.
// Brotli at its slowest setting took 1.5 s here.
class FullScaleMissions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempDir("quenlow-missions-full");
    const fs::path data = tmp_->path() / "data";
    // The generator and catalog_ids get the same options, so the ids written to the state are ids
    // of this catalog.
    const tools::CatalogGenOptions options{tools::CatalogScale::full, 1, "1"};
    tools::generate_catalog_local(data / "catalog", options);
    const auto ids = tools::catalog_ids(options).missions;
    Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"},
                  {"records", {{"mission", Json::object()}}},
                  {"other", {{"profile", {{"level", 30}}}}}};
    // Marks the first two fifths of the missions as recorded. Multiplying before dividing keeps
    // the integer result close: 7 ids give 14 / 5 = 2.
    for (size_t i = 0; i < ids.size() * 2 / 5; ++i) state["records"]["mission"][std::to_string(ids[i])] = {{"mid", ids[i]}};
    testing::write_text(data / "state.json", json::compact(state));
    server_ = new testing::RunningDashboard(tmp_->path());
    port_ = server_->port();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete tmp_;
  }

  static inline TempDir* tmp_ = nullptr;
  static inline testing::RunningDashboard* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(FullScaleMissions, CompressedListIsQuickAndTheSameJson) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(60, 0);
  auto plain = client.Get("/api/missions");  // builds the view and its body; not timed
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200) << plain->body;
  // Guards the checks below: on a small body the size ratio and the time limit would prove little.
  ASSERT_GT(plain->body.size(), 500u * 1024);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");

  const httplib::Headers browser = {{"Accept-Encoding", "gzip, deflate, br"}};
  httplib::Client raw("127.0.0.1", port_);
  raw.set_read_timeout(60, 0);
  // Keeps the body as it came over the wire; with decoding on, the size check would measure the
  // unpacked text.
  raw.set_decompress(false);
  // The same limits hold for both rounds, and the trace tells which of them failed.
  for (const char* round : {"first (compresses)", "again (kept bytes)"}) {
    SCOPED_TRACE(round);
    // A steady clock can't jump when the system time is set, and the time is taken before any
    // assertion runs.
    const auto start = std::chrono::steady_clock::now();
    auto packed = raw.Get("/api/missions", browser);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->status, 200);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "br");
    // Less than a fifth of the plain size: a plain body of 1,000,000 bytes must arrive in under
    // 200,000.
    EXPECT_LT(packed->body.size(), plain->body.size() / 5);
    // A few milliseconds at quality 4 in a release build; the slowest setting took 1.5 s there and
    // several times that under the sanitizers. The bound is far from both, so a busy machine can't
    // fail it; the exact settings are checked by the server wrapper's own test.
    EXPECT_LT(ms, 750.0);
  }
  // Decoded, it is the same text.
  auto decoded = client.Get("/api/missions", browser);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->body, plain->body);
}

}  // namespace
}  // namespace quenlow
