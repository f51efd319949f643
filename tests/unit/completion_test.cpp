// The completion tracker over a small hand-made catalog: each mission's bucket, reason and blocker,
// the storyline groups, the counts and the percentage.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "completion_fixture.h"
#include "views/missions/whats_next.h"

namespace quenlow::testing {
namespace {

const std::string ASTER = "Warp to Aster (system level 10) and tap the mission marker to accept it.";

TEST(Completion, EachMissionGetsItsBucketReasonAndBlocker) {
  CompletionWorld world;
  const Json result = world.result();
  struct Case {
    int64_t id;
    std::string bucket;  // "" for the buckets that are not listed
    std::string reason;
    std::optional<int64_t> first;
  };
  const Case cases[] = {
      {100, "now", ASTER, std::nullopt},
      {111, "now", "Warp to Aster (system level 10), fly to the planet Vesh (X 5, Y -3), tap it and choose View Missions.",
       std::nullopt},
      // Above Ops: the level first, then where to accept it.
      {110, "later", "Opens at Ops 20. " + ASTER, std::nullopt},
      // A system the catalog has no level for.
      {295, "now", "Warp to System 12 (system level ?) and tap the mission marker to accept it.", std::nullopt},
      // The only parent can be done now; behind a parent that waits itself, that parent's blocker.
      {101, "needs_earlier", "Unlocks after earlier missions in its storyline.", 100},
      {102, "needs_earlier", "Unlocks after earlier missions in its storyline.", 100},
      // A parent for later and one for now: the one for now, though its id is higher.
      {112, "needs_earlier", "Unlocks after earlier missions in its storyline.", 111},
      // Two parents for now: the lower id.
      {113, "needs_earlier", "Unlocks after earlier missions in its storyline.", 100},
      // Every parent a parallel copy: nothing to place it behind.
      {122, "unknown", "Locked behind missions we can't place.", std::nullopt},
      // Hidden requirements: one out of reach closes the mission, one that can be done names it.
      {131, "gone",
       "The game requires Winter Gala first. Only guests of the gala get in. You can't get that one anymore, so this "
       "is closed to you.",
       std::nullopt},
      {132, "needs_earlier", "The game requires Dock Run first.", 100},
      {130, "gone", "Ran in 2023.", std::nullopt},
      // Two missions that unlock each other: the walk ends.
      {140, "unknown", "Follows missions with no pickup point; depends on whether the game gives you those.", std::nullopt},
      {141, "unknown", "Follows missions with no pickup point; depends on whether the game gives you those.", std::nullopt},
      {150, "unknown",
       "Event, daily, bundle or other triggered mission with no pickup planet. Shows up only if the game gives it to you.",
       std::nullopt},
      {160, "", "", std::nullopt},  // internal: counted as a duplicate, never listed
      {200, "unknown",
       "Should have started by itself at Ops 10 but never arrived for your account. Check the Holodeck in game first "
       "(many older arcs can be claimed there with Pattern Buffers); otherwise only Pellmoor support could grant it.",
       std::nullopt},
      {201, "unknown", "Follows missions with no pickup point; depends on whether the game gives you those.", std::nullopt},
      {210, "later", "Should start by itself when you reach Ops 20, if the arc is still in the game.", std::nullopt},
      {213, "needs_earlier", "Unlocks after earlier missions in its storyline.", 210},
      {220, "needs_earlier", "Starts by itself after you finish Dock Run.", 100},
      {221, "needs_earlier", "Unlocks after earlier missions in its storyline.", 100},
      {230, "unknown", "Should start after Dock Prelude, which you've done, but it never appeared.", std::nullopt},
      {240, "now", "Claim it with Pattern Buffers. (low confidence) You have no Holodeck currency right now.", std::nullopt},
      {250, "gone", "Came from a limited-time event or Battle Pass. Only obtainable if that event runs again.",
       std::nullopt},
      {252, "gone", "Only follows missions you most likely can't get anymore.", std::nullopt},
      {260, "unknown",
       "Storyline with no pickup planet and no published trigger. It may still come from an event or bundle.",
       std::nullopt},
      {270, "unknown",
       "Event, daily, bundle or other triggered mission with no pickup planet. Shows up only if the game gives it to you.",
       std::nullopt},
      {280, "unknown", "Part of a storyline you've started, but the game hands this one out itself (no pickup planet).",
       std::nullopt},
      {104, "", "", std::nullopt},  // done
      {121, "", "", std::nullopt},  // a copy of done 120
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Placed p = placed(result, c.id);
    EXPECT_EQ(p.bucket, c.bucket);
    if (c.bucket.empty()) continue;
    EXPECT_EQ(p.row["reason"], c.reason);
    if (c.first) {
      ASSERT_TRUE(p.row.contains("first"));
      const Json& first = p.row["first"];
      EXPECT_EQ(first["id"], *c.first);
      const Placed blocker = placed(result, *c.first);
      EXPECT_EQ(first["name"], blocker.row["name"]);
      EXPECT_EQ(first["level"], blocker.row["level"]);
    } else {
      EXPECT_FALSE(p.row.contains("first"));
    }
  }
}

TEST(Completion, CountsEveryBucketAndListsOnlyTheOpenOnes) {
  CompletionWorld world;
  const Json result = world.result();
  EXPECT_EQ(result["ops"], 12);
  const Json& counts = result["counts"];
  EXPECT_EQ(counts["done"], 3);
  EXPECT_EQ(counts["duplicate"], 2);  // the copy of Old Patrol and the internal test arc
  int64_t total = 0;
  for (const auto& [bucket, n] : counts.items()) total += n.get<int64_t>();
  EXPECT_EQ(total, static_cast<int64_t>(data::mission_list(data::take_snapshot())->at("missions").size()));
  for (const char* bucket : {"now", "later", "needs_earlier", "unknown", "gone"}) {
    size_t listed = 0;
    for (const Json& g : result["buckets"][bucket]) listed += g["missions"].size();
    EXPECT_EQ(static_cast<int64_t>(listed), counts.value(bucket, 0)) << bucket;
  }
  EXPECT_EQ(result["buckets"].size(), 5u);
  EXPECT_EQ(result["achievable"], counts["done"].get<int64_t>() + counts["now"].get<int64_t>() +
                                      counts["later"].get<int64_t>() + counts["needs_earlier"].get<int64_t>());
}

TEST(Completion, GroupsCountTheWholeStorylineAndSortLikeTheList) {
  CompletionWorld world;
  const Json result = world.result();
  // The Dock storyline appears in two buckets; each group counts all four missions and the done one.
  const Placed dock_now = placed(result, 100), dock_waiting = placed(result, 101);
  for (const Json* g : {&dock_now.group, &dock_waiting.group}) {
    EXPECT_EQ((*g)["chain"], 50);
    EXPECT_EQ((*g)["done"], 1);
    EXPECT_EQ((*g)["total"], 4);
  }
  // No mission has the chain's id: each group is named after the first mission put into it.
  EXPECT_EQ(dock_now.group["name"], "Dock Run");
  EXPECT_EQ(dock_waiting.group["name"], "Dock Run II");
  EXPECT_EQ(dock_waiting.group["missions"].size(), 2u);
  EXPECT_EQ(dock_waiting.group["missions"][0]["id"], 101);  // level 11 before level 12
  EXPECT_EQ(dock_waiting.group["level"], 11);
  // Named after the mission whose id is the chain's, though that one sits in another bucket.
  const Placed crossing = placed(result, 112);
  EXPECT_EQ(crossing.group["chain"], 110);
  EXPECT_EQ(crossing.group["name"], "High Post");
  EXPECT_EQ(crossing.group["total"], 2);
  // Without a chain: a group of its own under its own id.
  const Placed fork = placed(result, 113);
  EXPECT_EQ(fork.group["chain"], 113);
  EXPECT_EQ(fork.group["name"], "Fork");
  EXPECT_EQ(fork.group["total"], 1);
  EXPECT_EQ(fork.group["done"], 0);
  // Groups by level, placeholder levels last.
  std::vector<int64_t> levels;
  for (const Json& g : result["buckets"]["now"]) levels.push_back(g["level"].get<int64_t>());
  EXPECT_EQ(levels, (std::vector<int64_t>{5, 9, 10, 1}));
  const Json& row = dock_now.row;
  EXPECT_EQ(row["name"], "Dock Run");
  EXPECT_EQ(row["level"], 10);
  EXPECT_EQ(row["faction"], "Federation");
  EXPECT_EQ(row["colour"], "green");
}

TEST(Completion, AHolodeckCardOpensAtItsOwnLevel) {
  CompletionWorld world;
  data::CompletionInputs in;
  const std::string claim = "Claim it in the Holodeck for 500 box-icon currency. ✓ Seen in your Holodeck.";
  const std::string broke = claim + " Not enough yet: you have 0 Pattern Buffers, 0 Matrix Diodes, 0 Holographic Cards.";
  in.cards[150] = data::ClaimCard{15, claim, broke};
  struct Case {
    int64_t ops;
    std::string bucket, reason;
  };
  for (const Case& c : {Case{12, "later", "Opens at Ops 15. " + claim}, Case{15, "now", broke}}) {
    world.write_state(CompletionWorld::DONE, {}, c.ops);
    const Placed p = placed(world.result(in), 150);
    EXPECT_EQ(p.bucket, c.bucket) << c.ops;
    EXPECT_EQ(p.row["reason"], c.reason) << c.ops;
  }
}

TEST(Completion, ResearchNotesDecideStorylinesWithoutACard) {
  CompletionWorld world;
  data::CompletionInputs checked;
  checked.holodeck_checked = "2026-03-01";
  data::CompletionInputs rich;
  rich.holds_claim_currency = true;
  data::CompletionInputs poor;
  poor.holodeck_wallet = "0 Pattern Buffers, 0 Matrix Diodes, 0 Holographic Cards";
  struct Case {
    const char* what;
    const data::CompletionInputs* in;
    std::string bucket, reason;
  };
  const Case cases[] = {
      {"looked for in the Holodeck and not there", &checked, "unknown",
       "Community sources say this is a Holodeck claim, but it wasn't in your Holodeck when you checked on "
       "2026-03-01. It may be retired or need something else first. Claim it with Pattern Buffers."},
      {"claim currency held", &rich, "now", "Claim it with Pattern Buffers. (low confidence)"},
      {"none held, wallet known", &poor, "now",
       "Claim it with Pattern Buffers. (low confidence) You have no Holodeck currency right now (0 Pattern Buffers, 0 "
       "Matrix Diodes, 0 Holographic Cards)."},
  };
  for (const Case& c : cases) {
    const Placed p = placed(world.result(*c.in), 240);
    EXPECT_EQ(p.bucket, c.bucket) << c.what;
    EXPECT_EQ(p.row["reason"], c.reason) << c.what;
  }
}

// The completion of an account over a catalog of `done` + `now` + `later` + `waiting` + `unreachable`
// missions in those states, at Ops 20.
Json counted(int64_t done, int64_t now, int64_t later, int64_t waiting, int64_t unreachable) {
  ModelDirs dirs;
  CatalogFiles files;
  Json summary = Json::array(), titles = Json::array();
  std::vector<int64_t> done_ids;
  int64_t id = 1000;
  auto add = [&](int64_t level, Json pickups, std::vector<int64_t> unlocks) {
    summary.push_back(mission_item({id, fmt::format("Mission {}", id), level, std::move(pickups), std::move(unlocks)}));
    titles.push_back(tr(id, "mission_title", fmt::format("Mission {}", id)));
    return id++;
  };
  for (int64_t i = 0; i < done; ++i) done_ids.push_back(add(5, Json::array({10}), {}));
  const int64_t first_now = id;
  for (int64_t i = 0; i < now; ++i) add(5, Json::array({10}), {});
  for (int64_t i = 0; i < later; ++i) add(30, Json::array({10}), {});
  // Waiting missions are unlocked by the first "now" mission.
  for (int64_t i = 0; i < waiting; ++i) {
    summary[static_cast<size_t>(first_now - 1000)]["total_rewards"].push_back(
        Json{{"type", 5}, {"resource_id", id}, {"amount", 1}});
    add(6, Json::array({10}), {});
  }
  for (int64_t i = 0; i < unreachable; ++i) add(5, Json::array(), {});
  files.files["summary/mission.json"] = summary;
  files.files["translations/mission_titles.json"] = titles;
  files.files["summary/system.json"] = Json::array({Json{{"id", 10}, {"level", 10}}});
  files.write(dirs.paths().CATALOG);
  write_text(dirs.paths().STATE_FILE, json::compact(account_state(done_ids, {}, 20)));
  return data::_completion(data::take_snapshot(), {});
}

TEST(Completion, PercentageOfWhatCanStillBeDoneToOneDecimal) {
  struct Case {
    int64_t done, now, later, waiting, unreachable;
    int64_t achievable;
    double pct;
  };
  const Case cases[] = {
      {30, 10, 5, 5, 50, 50, 60.0},
      {1, 2, 0, 0, 4, 3, 33.3},
      {2, 1, 0, 0, 0, 3, 66.7},
      {1, 15, 0, 0, 0, 16, 6.3},  // 6.25: halves go up
      {0, 0, 0, 0, 3, 0, 0.0},    // nothing achievable
      {0, 0, 0, 0, 0, 0, 0.0},    // nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} done, {} now, {} later, {} waiting, {} unreachable", c.done, c.now, c.later,
                             c.waiting, c.unreachable));
    const Json r = counted(c.done, c.now, c.later, c.waiting, c.unreachable);
    EXPECT_EQ(r["counts"].value("done", 0), c.done);
    EXPECT_EQ(r["counts"].value("now", 0), c.now);
    EXPECT_EQ(r["counts"].value("later", 0), c.later);
    EXPECT_EQ(r["counts"].value("needs_earlier", 0), c.waiting);
    EXPECT_EQ(r["counts"].value("unknown", 0), c.unreachable);
    EXPECT_EQ(r["achievable"], c.achievable);
    EXPECT_EQ(r["pct"].get<double>(), c.pct);
    EXPECT_TRUE(r["pct"].is_number_float());
    for (const auto& [bucket, n] : r["counts"].items()) EXPECT_GT(n.get<int64_t>(), 0) << bucket;
  }
}

TEST(Completion, CachedUntilTheAccountChangesAndFeedsWhatsNext) {
  CompletionWorld world;
  const auto first = data::completion(data::take_snapshot());
  EXPECT_EQ(first, data::completion(data::take_snapshot()));
  world.write_state({104, 120, 290, 100}, {});
  const auto second = data::completion(data::take_snapshot());
  EXPECT_NE(first, second);
  // Dock Run done: its follow-up can be accepted now, and the one after waits for it.
  EXPECT_EQ(placed(*second, 101).bucket, "now");
  EXPECT_EQ(placed(*second, 102).row["first"]["id"], 101);

  // What's next learns from it which missions each one opens.
  const data::WhatsNextInputs in = data::whats_next_inputs(data::take_snapshot());
  std::set<std::pair<int64_t, int64_t>> waiting;
  for (const Json& e : in.needs_earlier) waiting.emplace(e["id"].get<int64_t>(), e["first"].get<int64_t>());
  EXPECT_TRUE(waiting.count({102, 101}));
  EXPECT_TRUE(waiting.count({112, 111}));
  EXPECT_FALSE(waiting.count({101, 100}));
  const auto next = data::whats_next(data::take_snapshot());
  bool listed = false;
  for (const Json& item : (*next)["missed"])
    if (item["id"] == 111) {
      listed = true;
      EXPECT_EQ(item["opens_total"], 1);
      EXPECT_EQ(item["opens"][0]["id"], 112);
    }
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace quenlow::testing
