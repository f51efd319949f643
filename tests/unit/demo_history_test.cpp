// The demo's made-up progress history: it ends exactly at the account as it is, spans about four months of
// play sessions with gaps between them, only grows where the game only grows, and is the same for a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/demo_history.h"

namespace quenlow {
namespace {

constexpr int64_t END = 1797000000;  // a Friday, 14:40 UTC
constexpr int64_t DAY = 86400;

struct Case {
  const char* what;
  Json last;
};

Json full_account() {
  return Json::parse(R"({"t":1797000000,"synced_at":"2026-12-15T11:22:05.123456+00:00","ops":36,"mm":42444420,)"
                     R"("missions":912,"research":3101,"officers":350,"ships":64,"art":12345,"art_levels":210,)"
                     R"("rep":{"Federation":150000,"Karvan":0,"Thessarine":-3000},)"
                     R"("res":{"Parsteel":5200000,"Tritanium":0,"Dilithium":88000,"Latinum":17}})");
}

std::vector<Case> cases() {
  Json nulls = full_account();
  nulls["mm"] = nullptr;
  nulls["art"] = nullptr;
  nulls["art_levels"] = nullptr;
  nulls["rep"] = Json::object();
  nulls["res"] = Json::object();
  Json beginner = full_account();
  beginner["ops"] = 1;
  beginner["missions"] = 0;
  beginner["mm"] = 950.5;
  return {{"a grown account", full_account()}, {"no might, artifacts or faction resources", nulls}, {"a beginner", beginner}};
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

TEST(DemoHistory, EndsAtTheAccountAndSpansFourMonthsOfSessions) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const auto points = tools::demo_history(c.last, 1);
    ASSERT_GT(points.size(), 400u);
    EXPECT_EQ(points.back(), c.last);
    EXPECT_EQ(points.back().dump(), c.last.dump()) << "members in the same order";

    const int64_t first = points.front()["t"].get<int64_t>();
    EXPECT_GE(first, END - 125 * DAY);
    EXPECT_LE(first, END - 110 * DAY);
    int long_gaps = 0;
    std::vector<int64_t> steps;
    for (size_t i = 1; i < points.size(); ++i) {
      const int64_t step = points[i]["t"].get<int64_t>() - points[i - 1]["t"].get<int64_t>();
      ASSERT_GE(step, 4 * 60) << "point " << i;
      if (step > 2 * 3600) ++long_gaps;
      steps.push_back(step);
    }
    // One session most days, so the player's hours away leave gaps; within a session about half an hour apart.
    EXPECT_GE(long_gaps, 70);
    EXPECT_LE(long_gaps, 150);
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    EXPECT_GE(steps[steps.size() / 2], 30 * 60);
    EXPECT_LE(steps[steps.size() / 2], 37 * 60);
    // The session under way ends now: its snapshots lead up to the last one.
    EXPECT_LE(END - points[points.size() - 2]["t"].get<int64_t>(), 37 * 60);

    for (size_t i = 0; i < points.size(); ++i) {
      const Json& p = points[i];
      ASSERT_EQ(keys(p), keys(c.last)) << "point " << i;
      EXPECT_EQ(keys(p["rep"]), keys(c.last["rep"]));
      EXPECT_EQ(keys(p["res"]), keys(c.last["res"]));
      EXPECT_TRUE(p["synced_at"].is_string());
      for (const char* nullable : {"mm", "art", "art_levels"})
        EXPECT_EQ(p[nullable].is_null(), c.last[nullable].is_null()) << nullable << " at point " << i;
      for (const auto& [name, amount] : p["res"].items()) EXPECT_GE(amount.get<int64_t>(), 0) << name;
      EXPECT_GE(p["ops"].get<int64_t>(), 1);
    }
  }
}

TEST(DemoHistory, CountsOnlyGrowAndStartLower) {
  const Json last = full_account();
  const auto points = tools::demo_history(last, 7);
  for (const char* member : {"ops", "missions", "research", "officers", "ships", "art", "art_levels"}) {
    SCOPED_TRACE(member);
    for (size_t i = 1; i < points.size(); ++i)
      ASSERT_GE(points[i][member].get<int64_t>(), points[i - 1][member].get<int64_t>()) << "point " << i;
    EXPECT_LT(points.front()[member].get<int64_t>(), last[member].get<int64_t>());
  }
  EXPECT_EQ(points.front()["ops"], 27) << "a quarter of 36 levels gained";
  EXPECT_LT(points.front()["mm"].get<double>(), last["mm"].get<double>() / 2);
  // Reputation moves; a faction never dealt with stays at nothing.
  EXPECT_LT(points.front()["rep"]["Federation"].get<int64_t>(), 150000);
  for (const Json& p : points) EXPECT_EQ(p["rep"]["Karvan"], 0);
  // Nothing lost in the last two days but by the hostile faction, which lost reputation in the last day: the
  // demo opens on that one drop warning.
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i]["t"].get<int64_t>() < END - 2 * DAY) continue;
    for (const auto& [name, amount] : points[i]["rep"].items()) {
      if (name == "Thessarine") continue;
      EXPECT_GE(amount.get<int64_t>(), points[i - 1]["rep"][name].get<int64_t>()) << name << " at point " << i;
    }
  }
  const Json* day_before = nullptr;
  for (const Json& p : points)
    if (p["t"].get<int64_t>() <= END - DAY) day_before = &p;
  ASSERT_NE(day_before, nullptr);
  EXPECT_GT((*day_before)["rep"]["Thessarine"].get<int64_t>(), -3000);
  EXPECT_EQ(points.back()["rep"]["Thessarine"], -3000);
  for (const Json& p : points) EXPECT_EQ(p["res"]["Tritanium"], 0);
}

TEST(DemoHistory, TheSameSeedGivesTheSameHistory) {
  const Json last = full_account();
  EXPECT_EQ(tools::demo_history(last, 3), tools::demo_history(last, 3));
  EXPECT_NE(tools::demo_history(last, 3), tools::demo_history(last, 4));
}

}  // namespace
}  // namespace quenlow
