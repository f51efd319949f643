/*
 * Checks how raw job records turn into the overview's list of jobs, with a description, an end
 * time and the time left. The fixture writes a tiny catalog for the names, and snap() wraps job
 * records in a snapshot with a fixed clock. The description and the end time are tested on their
 * own first, then the sorted list that shows both.
 */
#include <gtest/gtest.h>

#include "model/snapshot.h"
#include "model_fixture.h"
#include "views/overview/jobs.h"

namespace quenlow {
namespace {

using testing::CatalogFiles;
using testing::ModelDirs;
using testing::tr;

Json j(const char* text) { return json::parse(text); }

// Research 50 "Warp Basics"; building 0 "Operations", 3 "Shipyard".
class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogFiles files;
    // A project's name takes two steps, from id 50 to loca_id 3050 to the translation; modules are
    // found by their own id.
    files.files["summary/research.json"] = Json::array({Json{{"id", 50}, {"loca_id", 3050}}});
    files.files["translations/research.json"] = Json::array({tr(3050, "research_project_name", "Warp Basics")});
    files.files["translations/starbase_modules.json"] = Json::array(
        {tr(0, "starbase_module_name", "Operations"), tr(3, "starbase_module_name", "Shipyard")});
    files.write(dirs_.paths().CATALOG);
  }
  // The clock is set by hand, so the time left doesn't depend on when the test runs.
  data::Snapshot snap(Json jobs, int64_t now) {
    data::Snapshot s = data::snapshot_for(
        std::make_shared<const Json>(Json{{"records", Json{{"job", std::move(jobs)}}}}));
    s.now = now;
    return s;
  }
  ModelDirs dirs_;
};

// An id may come as text, a missing level drops the arrow, and an id the catalog lacks is shown by
// its number.
TEST_F(Jobs, Descriptions) {
  const data::Snapshot s = snap(Json::object(), 0);
  struct Case {
    const char* job;
    const char* what;
  } cases[] = {
      {R"({"job_type":3,"rid":50,"level":4})", "Research: Warp Basics \u2192 L4"},
      {R"({"job_type":3,"rid":"50"})", "Research: Warp Basics"},
      {R"({"job_type":1,"bid":0,"level":12})", "Building: Operations \u2192 L12"},
      {R"({"job_type":1,"bid":3,"rid":""})", "Building: Shipyard"},
      {R"({"job_type":1,"bid":3,"rid":0,"level":1})", "Building: Shipyard \u2192 L1"},
      {R"({"job_type":1,"bid":77,"level":2})", "Building: Building 77 \u2192 L2"},
      {R"({"job_type":2})", "Ship"},
      {R"({"job_type":13,"aid":9001})", "Away team"},
      {R"({"job_type":42,"level":3})", "Job 42"},
      {R"({"level":3})", "Job null"},
      {R"({"job_type":3,"rid":999})", "Research: Research 999"},
  };
  for (const auto& c : cases) EXPECT_EQ(data::job_what(s.cat(), j(c.job)), c.what) << c.job;
}

// The end is start + duration - reduction, and a missing or non-numeric value counts as 0.
// Fractions are added before the cut: 1000.9 + 0.5 gives 1001. Huge values are held to 1e15 each,
// so two of them make 2e15.
TEST_F(Jobs, EndTimesWithMissingAndAbsurdValues) {
  struct Case {
    const char* job;
    int64_t ends_at;
  } cases[] = {
      {R"({"start_time":1000,"duration":600,"reduction":100})", 1500},
      {R"({"start_time":1000,"duration":600})", 1600},
      {R"({"duration":600})", 600},
      {"{}", 0},
      {R"({"start_time":"soon","duration":null,"reduction":[1]})", 0},
      {R"({"start_time":1000.9,"duration":0.5})", 1001},
      {R"({"start_time":1e300,"duration":1e300})", 2000000000000000},
      {R"({"start_time":-1e300})", -1000000000000000},
  };
  for (const auto& c : cases) EXPECT_EQ(data::job_ends_at(j(c.job)), c.ends_at) << c.job;
}

// At 1200, job b is 100 seconds past its end and shows 0, not -100. The entry that isn't an object
// is skipped.
TEST_F(Jobs, ListSortedWithTimeLeft) {
  const Json list = data::jobs(snap(j(R"({
    "a": {"job_type":1,"bid":3,"start_time":1000,"duration":900},
    "b": {"job_type":3,"rid":50,"level":2,"start_time":1000,"duration":100},
    "c": "not a job",
    "d": {"job_type":2,"start_time":1000,"duration":500}
  })"), 1200));
  EXPECT_EQ(list, j(R"([
    {"what":"Research: Warp Basics \u2192 L2","ends_at":1100,"remaining":0},
    {"what":"Ship","ends_at":1500,"remaining":300},
    {"what":"Building: Shipyard","ends_at":1900,"remaining":700}
  ])"));
  // Job records given as an array instead of an object make an empty list.
  EXPECT_EQ(data::jobs(snap(Json::array(), 0)), Json::array());
}

}  // namespace
}  // namespace quenlow
