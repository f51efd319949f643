// What's next, pickup points, storylines and start hints over a small hand-made catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "model/mission_graph.h"
#include "model/pickups.h"
#include "model/triggers.h"
#include "util/files.h"
#include "views/missions/missions.h"
#include "whats_next_fixture.h"

namespace quenlow::testing {
namespace {

// Checks the answers built from a small story catalog: pickup directions, storyline lines, start
// hints and the lists of what to do next. Most tests write player state, inputs or trigger notes
// into the fixture's world first, take a snapshot or ask the world for its next list, and compare
// ids, counters and full sentences. The order matters, because a snapshot reflects the state at
// the time it is taken, so each change needs a new one. The last test leaves the fixture aside and
// reads the curated triggers file from the app folder.
class WhatsNextTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each TEST_F, so state written by one test goes
  // through its own StoryWorld and isn't carried on through this member.
  StoryWorld world;
};

// --- Pickup points and texts ---------------------------------------------------------------------

TEST_F(WhatsNextTest, PickupPointsComeFromEverySystemFileAndSkipBrokenOnes) {
  const auto points = data::pickup_points(*data::catalog());
  // ASSERT rather than EXPECT: at(200) below needs the entry to exist, so the test stops here
  // without it.
  ASSERT_EQ(points->count(200), 1u);
  const Json& p = points->at(200);
  // Also a guard: indexing a const Json array past its end is undefined, and p[2] is read below.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], (Json{{"system", 10}, {"planet", 9001}, {"x", 5}, {"y", -3}}));
  EXPECT_EQ(p[2]["system"], 11);
  EXPECT_EQ(points->size(), 1u);  // the "x" mission id, the planet that is text and the broken file add nothing
}

// Mission 200 has four points. The first gives the directions, the second and third are named
// after "Also offered at", and the fourth isn't mentioned at all.
TEST_F(WhatsNextTest, PickupTextNamesTheMainPlanetAndOnlyTheNextTwoPlaces) {
  const auto cat = data::catalog();
  // Json::array spells out that this is a list holding one object; plain braces around a single
  // Json can be taken as a copy of it instead.
  const data::PickupMap one_place = {{1, Json::array({Json{{"system", 99}, {"planet", 1}, {"x", 3}, {"y", 4}}})}};
  // Unnamed planets, the first without coordinates.
  const data::PickupMap unnamed = {{2, Json::array({Json{{"system", 10}, {"planet", 1}, {"x", 3}},
                                                    Json{{"system", 11}, {"planet", 2}, {"x", 1}, {"y", 2}}})}};
  // Holds a bare pointer to the map, so the maps must outlive the table. An empty text means that
  // no directions are expected at all, which is different from an empty string.
  struct Case {
    const data::PickupMap* points;
    int64_t mid;
    std::optional<std::string> text;
  };
  // Keeps the map alive for the points.get() pointers stored in the table below.
  const auto points = data::pickup_points(*cat);
  const Case cases[] = {
      {points.get(), 200,
       "Warp to Aster (system level 10), fly to the planet Vesh (X 5, Y -3), tap it and choose View Missions. "
       "Also offered at Orun in Aster, Tal in Brell."},
      {points.get(), 201, std::nullopt},  // systems but no planet
      // A system missing from the summary still has a label: its name falls back, its level is unknown.
      {&one_place, 1,
       "Warp to System 99 (system level ?), fly to the marked planet (X 3, Y 4), tap it and choose View Missions."},
      {&unnamed, 2,
       "Warp to Aster (system level 10), fly to the marked planet, tap it and choose View Missions. Also offered at "
       "another planet in Brell."},
  };
  for (const Case& c : cases) EXPECT_EQ(data::pickup_text(*cat, *c.points, c.mid), c.text) << c.mid;
}

TEST_F(WhatsNextTest, DetailStartsWithThePlanetAndCarriesTheStoryline) {
  const Json d = data::mission_detail(data::take_snapshot(), 200);
  // rfind with position 0 can only match at the very start, so this is a "starts with" check; the
  // rest of the sentence is covered by the pickup text test.
  EXPECT_EQ(d["start"].get<std::string>().rfind("Warp to Aster (system level 10), fly to the planet Vesh", 0), 0u);
  // The state isn't rewritten here, so this relies on the world's starting state. The result
  // matches having 400, 401 and 402 done: the line opens at 402 and the two before it are only
  // counted.
  const Json chain = data::mission_detail(data::take_snapshot(), 404)["chain"];
  EXPECT_EQ(chain["earlier_done"], 2);
  EXPECT_EQ(chain["items"][0]["id"], 402);
}

// --- Storylines ----------------------------------------------------------------------------------

TEST_F(WhatsNextTest, ChainFollowsTheRightParentAndStopsAtLoopsAndSixSteps) {
  // next_up is a Json so that it can hold either a mission id or null for "nothing to do next".
  struct Case {
    const char* what;
    std::vector<int64_t> done;
    int64_t mid;
    std::vector<int64_t> line;
    int64_t earlier_done;
    Json next_up;
  };
  // A full line is its first item plus six steps, seven in all: from 400 it ends at 406, and for
  // 404 it opens at 402 and ends at 408. In the loop, going back from 450 gives 452 and then 451,
  // and the walk ends there instead of adding 450 twice.
  const Case cases[] = {
      // 301 is a copy of done 399, so the line takes 302 when no parent is done...
      {"non-alternate parent", {399}, 310, {302, 310}, 0, 302},
      // ...and the done one when one is, whatever its id.
      {"completed parent", {399, 303}, 310, {303, 310}, 0, 310},
      // Back to the last done ancestor, two more done before it counted; six forward at most.
      {"earlier done and six forward", {400, 401, 402}, 404, {402, 403, 404, 405, 406, 407, 408}, 2, 403},
      {"six forward", {}, 400, {400, 401, 402, 403, 404, 405, 406}, 0, 400},
      {"loop", {}, 450, {451, 452, 450}, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Must come before the snapshot below, which is where the chain learns what is done.
    world.write_state(c.done, {});
    const Json chain = data::mission_chain(data::take_snapshot(), world.prog(), c.mid);
    std::vector<int64_t> line;
    for (const Json& item : chain["items"]) {
      line.push_back(item["id"].get<int64_t>());
      // Exactly the mission that was asked for is marked, wherever it stands in the line.
      EXPECT_EQ(item["is_this"], item["id"] == c.mid) << c.what;
    }
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(chain["earlier_done"], c.earlier_done) << c.what;
    // The chain gives next_up as an object, or null when there is none. Only its id is compared,
    // and null is handled first because looking up a key in a const null Json throws.
    EXPECT_EQ(c.next_up.is_null() ? Json(nullptr) : Json(c.next_up), chain["next_up"].is_null() ? Json(nullptr) : chain["next_up"]["id"])
        << c.what;
  }
}

TEST_F(WhatsNextTest, ChainStatuses) {
  world.write_state({400, 401, 402}, {405});
  // Mission 406 is gated on mission 999, which is in none of the done lists here, so the gate
  // stays unmet throughout.
  const data::GateMap gates = {{406, Json::array({Json{{"id", 999}, {"name", "Never"}}})}};
  const Json plain = data::mission_chain(data::take_snapshot(), world.prog(), 404);
  // Finds one mission's status by id, so the checks don't depend on its position in the line.
  auto status = [](const Json& chain, int64_t id) {
    for (const Json& item : chain["items"])
      if (item["id"] == id) return item["status"].get<std::string>();
    // A word that is no expected status, so an absent mission shows up as a readable mismatch.
    return std::string("missing");
  };
  EXPECT_EQ(status(plain, 402), "completed");
  EXPECT_EQ(status(plain, 403), "available");  // its unlocking mission is done
  EXPECT_EQ(status(plain, 404), "locked");
  // 404, the mission before it, isn't done, yet 405 isn't locked: being in the log wins over the
  // unlocking rule.
  EXPECT_EQ(status(plain, 405), "active");
  // With 405 done, 406 has its unlocking mission behind it. The next two checks differ only in the
  // gates passed to prog, so the gate alone accounts for "locked".
  world.write_state({400, 401, 402, 403, 404, 405}, {});
  // An unmet gate locks a mission even when its unlocking mission is done.
  EXPECT_EQ(status(data::mission_chain(data::take_snapshot(), world.prog(), 406), 406), "available");
  EXPECT_EQ(status(data::mission_chain(data::take_snapshot(), world.prog(gates), 406), 406), "locked");
  EXPECT_EQ(status(data::mission_chain(data::take_snapshot(), world.prog(), 500), 500), "special");
  EXPECT_EQ(status(data::mission_chain(data::take_snapshot(), world.prog(), 302), 302), "available");
}

// --- Start hints ---------------------------------------------------------------------------------

TEST_F(WhatsNextTest, StartHints) {
  // Two levels go into this text: 30 is the one at which the arc starts and 35 is the player's.
  // The community notes at the end are the same sentence that makes up the whole hint when the arc
  // isn't missed.
  const std::string missed_at_35 =
      "You won't get this one by playing on. It's supposed to start by itself at Ops 30, and you're already Ops 35 "
      "without it ever appearing. Story arcs like this were usually released for a limited time, or with a game "
      "update you'd already passed, so accounts that were past the level when it came out often never receive it. "
      "It has no pickup planet, so there's nowhere to go and get it. First check the Holodeck in game: many older "
      "story arcs were added there and can be claimed with Pattern Buffers. If it isn't there, ask Pellmoor support "
      "whether it can be granted. Community notes: Look for it in the spring event. (source: forum)";
  // "completed 2" comes from 703 and 704 in the case that uses this text; with nothing done a
  // different sentence is expected, as checked at the end of the test.
  const std::string auto_start =
      "Auto-start mission: it opens a 5-mission storyline and is added to your mission log automatically once you "
      "finish the story mission that comes before it. You've completed 2 of its missions. The game data doesn't say "
      "which earlier mission triggers it, so the quickest way to unlock it is to keep finishing your green and yellow "
      "story missions (use the \"What's next\" filter).";
  struct Case {
    const char* what;
    std::vector<int64_t> done, active;
    int64_t ops, mid;
    std::string hint;
  };
  // The first four cases share mission 600 to show which answer wins. At Ops 35 it counts as
  // missed, but a done mission of the same arc (601) or 600 itself in the log changes the answer;
  // at Ops 25 it isn't due yet and only the notes are shown.
  const Case cases[] = {
      {"missed ops-level arc", {}, {}, 35, 600, missed_at_35},
      {"ops-level arc not yet due", {}, {}, 25, 600, "Look for it in the spring event. (source: forum)"},
      {"arc partly done is not missed", {601}, {}, 35, 600, "Look for it in the spring event. (source: forum)"},
      {"in the log", {}, {600}, 35, 600,
       "It's already in your mission log (in progress) — open it from the Missions screen in game."},
      {"notes with low confidence", {}, {}, 10, 740, "Given in the winter event. Confidence: low."},
      {"long storyline, two done", {703, 704}, {}, 10, 700, auto_start},
      {"handed out by the game", {}, {}, 10, 310,
       "Not picked up in a system and no earlier mission is recorded: it's given by an event, daily, bundle or story "
       "trigger, and appears in your mission log when that happens."},
  };
  for (const Case& c : cases) {
    world.write_state(c.done, c.active, c.ops);
    EXPECT_EQ(data::start_hint(data::take_snapshot(), c.mid), c.hint) << c.what;
  }
  // The same mission with an empty history. Only the sentence that replaces the completed count is
  // searched for, not the whole hint.
  world.write_state({}, {}, 10);
  const std::string none_done = data::start_hint(data::take_snapshot(), 700);
  EXPECT_NE(none_done.find("You haven't completed any mission in this storyline, so it hasn't triggered for you yet. "),
            std::string::npos);
}

TEST_F(WhatsNextTest, MissedAutoStart) {
  struct Case {
    std::vector<int64_t> done, active;
    int64_t ops, mid;
    bool missed;
  };
  // The start level itself already counts as missed: 600 starts at Ops 30, so 30 and 35 give true
  // and 29 gives false. Having 601 either done or active shows that the arc did arrive, which
  // gives false even at Ops 35.
  const Case cases[] = {
      {{}, {}, 35, 600, true}, {{}, {}, 30, 600, true},   {{}, {}, 29, 600, false},
      {{601}, {}, 35, 600, false}, {{}, {601}, 35, 600, false}, {{}, {}, 35, 740, true},  // no chain: alone
  };
  for (const Case& c : cases) {
    world.write_state(c.done, c.active, c.ops);
    EXPECT_EQ(data::missed_auto_start(data::take_snapshot(), c.mid), c.missed) << c.mid << " at Ops " << c.ops;
  }
}

// --- The triggers file ---------------------------------------------------------------------------

TEST_F(WhatsNextTest, TriggersFileKeepsGoodEntriesOfABadFile) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> kept;
  };
  // Text that can't be parsed, or whose top level isn't an object, gives no entries at all. Inside
  // an object each entry stands alone, and one field of the wrong type drops that whole entry: a
  // number as kind, text or true as level, text as obtainable, a list as source. A whole-valued
  // 12.0 passes as a level, and null counts as a field left out, so A and F stay.
  const Case cases[] = {
      {"not JSON", "{oops", {}},
      {"not an object", "[1, 2]", {}},
      {"text", "\"Lost Arc\"", {}},
      {"bad entries skipped",
       R"({"A": {"kind": "event", "level": 12.0}, "B": 5, "C": {"kind": 3}, "D": {"level": "x"},
           "E": {"obtainable": "yes"}, "F": {"kind": null, "how": null}, "G": {"level": true}, "H": {"source": []}})",
       {"A", "F"}},
  };
  for (const Case& c : cases) {
    // Written as raw text because some of these cases aren't valid JSON and couldn't be built as a
    // Json value.
    world.write_raw_triggers(c.text);
    // Copied out first because the snapshot is a temporary that is gone after this statement,
    // while the loop below still reads the entries.
    const auto triggers = data::take_snapshot().triggers;
    std::vector<std::string> kept;
    for (const auto& [name, t] : *triggers) kept.push_back(name);
    // Sorted so that the comparison doesn't depend on the map's iteration order.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept) << c.what;
  }
  std::filesystem::remove(world.dirs.paths().TRIGGERS_FILE);
  // With the file gone the snapshot still carries an empty map, not a null pointer, so callers can
  // look into it without a check.
  EXPECT_TRUE(data::take_snapshot().triggers->empty());
  // A missing file gives the plain hint, and what's next still answers.
  EXPECT_EQ(data::start_hint(data::take_snapshot(), 740).rfind("Not picked up in a system", 0), 0u);
  EXPECT_TRUE(world.next().is_object());
}

// --- What's next ---------------------------------------------------------------------------------

TEST_F(WhatsNextTest, ListsCountersAndOrderings) {
  // yellow is how many levels above Ops still count as within reach of the player; best is the
  // longest ship range, empty when there is no ship.
  struct Case {
    const char* what;
    int64_t yellow;
    std::optional<double> best;
    std::vector<int64_t> missed, stretch, upcoming;
    int64_t out_warp, out_special, hidden;
  };
  // At Ops 10 an offset of 3 puts the band at 13, so level-12 mission 201 is in missed; an offset
  // of 1 puts it at 11 and 201 moves to stretch, while 730, due at Ops 12, drops out of upcoming.
  // A range of 32 sends 203, which needs warp 40, from missed to upcoming and raises the warp
  // counter to 1.
  const Case cases[] = {
      // Without a ship every need up to 500 is reachable; 600 is a special region. 205 is two levels
      // above the band, so it is only counted.
      {"no ship", 3, std::nullopt, {201, 203, 207, 200, 302, 303}, {202}, {204, 730}, 0, 2, 2},
      {"short range", 3, 32, {201, 207, 200, 302, 303}, {202}, {203, 204, 730}, 1, 2, 2},
      {"narrow band", 1, std::nullopt, {203, 207, 200, 302, 303}, {201, 202}, {204}, 0, 2, 1},
  };
  for (const Case& c : cases) {
    const Json wn = world.next(c.yellow, {}, c.best);
    EXPECT_EQ(ids(wn["missed"]), c.missed) << c.what;
    EXPECT_EQ(ids(wn["stretch"]), c.stretch) << c.what;
    EXPECT_EQ(ids(wn["upcoming"]), c.upcoming) << c.what;
    EXPECT_EQ(wn["out_of_reach"], (Json{{"warp", c.out_warp}, {"special", c.out_special}})) << c.what;
    EXPECT_EQ(wn["hidden_storylines"], c.hidden) << c.what;
    EXPECT_EQ(wn["band"], 10 + c.yellow) << c.what;
    // The range comes back as a whole number, and as null rather than 0 when there is no ship.
    EXPECT_EQ(wn["best_warp"], c.best ? Json(static_cast<int64_t>(*c.best)) : Json(nullptr)) << c.what;
    // From here on the expected values are the same in each case: neither the offset nor the ship
    // range affects these lists and counters.
    EXPECT_EQ(wn["branches_not_taken"], 1) << c.what;  // 206: its only system is unknown
    EXPECT_EQ(ids(wn["current"]), std::vector<int64_t>{800}) << c.what;
    EXPECT_EQ(wn["untracked_active"], 2) << c.what;
    EXPECT_EQ(wn["untracked_tutorials"], 1) << c.what;
    EXPECT_EQ(ids(wn["holodeck"]), std::vector<int64_t>{710}) << c.what;  // one of the two "Twin Arc"s
    EXPECT_EQ(wn["ops"], 10);
    EXPECT_EQ(wn["goal"], nullptr);
  }
}

TEST_F(WhatsNextTest, ItemTexts) {
  // The range of 32 is needed for the text of 203, which would otherwise be in missed.
  const Json wn = world.next(3, {}, 32);
  // Returns a null Json when the list doesn't hold the mission; the is_object check in the loop
  // turns that into a clear failure.
  auto item = [&](const char* list, int64_t id) {
    for (const Json& i : wn[list])
      if (i["id"] == id) return i;
    return Json();
  };
  struct Case {
    const char* list;
    int64_t id;
    const char* why;
    std::string how;
  };
  // The wording follows the level: 200 is level 8, not above Ops 10; 201 is level 12, above Ops
  // but inside the band of 13; 202 is level 20, beyond the band. 201 has systems but no planet, so
  // its directions stop at the system's mission marker.
  const Case cases[] = {
      {"missed", 200, "At or below your Ops level, ready to accept",
       "Warp to Aster (system level 10), fly to the planet Vesh (X 5, Y -3), tap it and choose View Missions. Also "
       "offered at Orun in Aster, Tal in Brell."},
      {"missed", 201, "Just above your Ops (level 12), ready to accept",
       "Warp to Aster (system level 10) and tap the mission marker to accept it (also offered in Brell, System 12)."},
      {"stretch", 202, "Level 20: you can reach and accept it now, but it's tougher",
       "Warp to Brell (system level 12) and tap the mission marker to accept it."},
      {"upcoming", 203, "Needs warp 40 to reach; your longest range is 32.",
       "Warp to Brell (system level 12) and tap the mission marker to accept it."},
      {"upcoming", 204, "Offered in a special region that needs its own access (for example Mirror or regional space).",
       "Warp to Brell (system level 12) and tap the mission marker to accept it."},
      {"upcoming", 730, "Starts a 4-mission storyline",
       "Should start by itself when you reach Ops 12, if this arc is still in the game. Arcs your account was already "
       "past when they launched often never appear. Arrives with the next update."},
      {"holodeck", 710, "Starts a 4-mission storyline",
       "Claim it for Pattern Buffers. Based on community sources (high confidence). You have no Holodeck currency "
       "right now."},
      {"current", 800, "In your mission log now",
       "Open it from Missions in game and follow the steps below. Next in the storyline: Patrol II."},
  };
  for (const Case& c : cases) {
    const Json i = item(c.list, c.id);
    ASSERT_TRUE(i.is_object()) << c.list << " " << c.id;
    EXPECT_EQ(i["why"], c.why) << c.id;
    EXPECT_EQ(i["how"], c.how) << c.id;
    // No needs_earlier list and no goal were passed in, so nothing is opened and no priority is
    // set. The opens keys are still there, while priority is left out altogether.
    EXPECT_EQ(i["opens"], Json::array()) << c.id;
    EXPECT_EQ(i["opens_total"], 0) << c.id;
    EXPECT_FALSE(i.contains("priority")) << c.id;
  }
  const Json harbor = item("missed", 200);
  EXPECT_EQ(harbor["rewards"], Json::array({"300 Parsteel", "2 × 3★ Ore", "7 Latinum"}));
  EXPECT_EQ(harbor["first_step"], data::mission_steps(*data::catalog(), 200)[0]["text"]);
  // Without this the comparison above would also pass if both sides were null.
  EXPECT_TRUE(harbor["first_step"].is_string());
  EXPECT_EQ(harbor["status"], "available");  // the row's keys come along
  // Present with a null value, unlike cost and priority, which are absent when they don't apply.
  EXPECT_EQ(harbor["choice_brief"], nullptr);
  EXPECT_EQ(item("missed", 201)["first_step"], nullptr);  // no detail file
  // The default inputs hold no claim currency, and without a card for this arc there is no price
  // to show, hence the missing cost below.
  EXPECT_EQ(item("holodeck", 710)["afford"], false);
  EXPECT_FALSE(item("holodeck", 710).contains("cost"));
  EXPECT_EQ(wn["holodeck_affordable"], 0);
}

TEST_F(WhatsNextTest, HolodeckCardDecidesTheStorylineStart) {
  data::WhatsNextInputs in;
  // A card alone is enough to bring 500 into the lists: without one it appears in none of those
  // checked for the same offset.
  in.cards[500] = data::HolodeckCard{12, 300, false, "Claim it in the Holodeck."};
  // A level-12 card at Ops 10 opens within the band of 3, and is not listed with a band of 1.
  const Json wide = world.next(3, in);
  EXPECT_EQ(ids(wide["upcoming"]), (std::vector<int64_t>{204, 730, 500}));
  EXPECT_EQ(wide["upcoming"][2]["why"], "Starts a 4-mission storyline at Ops 12");
  EXPECT_EQ(wide["upcoming"][2]["how"], "Claim it in the Holodeck.");
  // One fewer than the 2 counted for this offset without the card.
  EXPECT_EQ(wide["hidden_storylines"], 1);
  const Json narrow = world.next(1, in);
  EXPECT_EQ(ids(narrow["upcoming"]), (std::vector<int64_t>{204}));
  EXPECT_EQ(narrow["hidden_storylines"], 1);

  // At or below Ops it is claimable: affordable first, then seen or confirmed, then level and name.
  world.write_triggers(Json{{"Twin Arc", {{"kind", "holodeck"}, {"how", "Claim it."}, {"confidence", "confirmed"}}}});
  // The lowest level of the three claimable arcs, yet it ends up last, because being affordable is
  // compared before level.
  in.cards[500] = data::HolodeckCard{9, 3000, false, "Seen in your Holodeck: 3,000 Pattern Buffers."};
  in.cards[730] = data::HolodeckCard{10, 90, true, "Claim it for 90 Pattern Buffers."};
  // Makes 710 affordable although it has no card and so no known price; together with 730 that
  // gives the count of 2 below.
  in.holds_claim_currency = true;
  const Json claim = world.next(3, in);
  EXPECT_EQ(ids(claim["holodeck"]), (std::vector<int64_t>{710, 730, 500}));
  EXPECT_EQ(claim["holodeck"][0]["how"], "Claim it. ✓ Confirmed in game.");
  EXPECT_EQ(claim["holodeck"][0]["afford"], true);
  EXPECT_EQ(claim["holodeck"][1]["cost"], 90);
  EXPECT_EQ(claim["holodeck_affordable"], 2);

  // A holodeck arc looked for in a checked Holodeck and not found is hidden.
  in.cards.clear();
  // With a check recorded and no cards left, the arc's absence counts as a finding; without a
  // recorded check, 710 was listed even though it had no card.
  in.holodeck_checked = "2026-01-01";
  const Json checked = world.next(3, in);
  EXPECT_EQ(ids(checked["holodeck"]), std::vector<int64_t>{});
  EXPECT_EQ(checked["holodeck_checked"], "2026-01-01");
}

TEST_F(WhatsNextTest, GoalPriorityAndOpens) {
  data::WhatsNextInputs in;
  // rewarding maps a mission id, written as text because it is a JSON key, to the rewards that
  // help towards the goal level.
  in.goal = Json{{"level", 11}, {"short", Json::array()}, {"buildings", Json::array()},
                 {"rewarding", {{"200", {"+1,500 Parsteel", "+7 Latinum"}}}}};
  // Each entry says that mission id waits for mission first. Five wait for 200; the last one names
  // no first mission and adds to no count.
  in.needs_earlier = Json::array({Json{{"id", 310}, {"first", 200}}, Json{{"id", 801}, {"first", 200}},
                                  Json{{"id", 802}, {"first", 200}}, Json{{"id", 404}, {"first", 200}},
                                  Json{{"id", 501}, {"first", 200}}, Json{{"id", 9}}});
  const Json wn = world.next(3, in);
  // The level-8 mission that helps the next Ops level moves ahead of the level-12 one.
  EXPECT_EQ(ids(wn["missed"]), (std::vector<int64_t>{200, 201, 203, 207, 302, 303}));
  // Only 200 is listed under rewarding, so only it gets a priority and moves to the front; the
  // others keep the order they have without a goal.
  EXPECT_EQ(wn["missed"][0]["priority"], "Helps Ops 11: +1,500 Parsteel, +7 Latinum");
  EXPECT_FALSE(wn["missed"][1].contains("priority"));
  // The rewarding map is used for sorting and for the priority text, but isn't passed on in the
  // result.
  EXPECT_EQ(wn["goal"], (Json{{"level", 11}, {"short", Json::array()}, {"buildings", Json::array()}}));
  // Direct follow-ups first (none here), then level, then name; four listed of five.
  EXPECT_EQ(wn["missed"][0]["opens_total"], 5);
  // Levels 6, 10, 10 and 12, with Patrol II before Patrol III by name. 404 sorts after these, so
  // it is counted in the total but not listed.
  EXPECT_EQ(wn["missed"][0]["opens"],
            Json::array({Json{{"id", 310}, {"name", "Meeting"}, {"level", 6}},
                         Json{{"id", 801}, {"name", "Patrol II"}, {"level", 10}},
                         Json{{"id", 802}, {"name", "Patrol III"}, {"level", 10}},
                         Json{{"id", 501}, {"name", "Old Arc 1"}, {"level", 12}}}));
  // A mission that 800 unlocks itself comes before a lower-level one that merely waits for it.
  in.needs_earlier.push_back(Json{{"id", 310}, {"first", 800}});
  in.needs_earlier.push_back(Json{{"id", 802}, {"first", 800}});
  const Json direct = world.next(3, in);
  // By level alone 310 (level 6) would come before 802 (level 10); the direct unlock reverses
  // them.
  EXPECT_EQ(ids(direct["current"][0]["opens"]), (std::vector<int64_t>{802, 310}));
}

TEST_F(WhatsNextTest, CachedPerOffsetAndState) {
  // One snapshot is kept for the calls below, so that only the offset differs between them.
  const auto snap = data::take_snapshot();
  const auto a = data::whats_next(snap, 3);
  // Compares the pointers, not the contents, so an equal but recomputed result would fail.
  EXPECT_EQ(a, data::whats_next(snap, 3));  // the same result object
  EXPECT_NE(a, data::whats_next(snap, 1));
  EXPECT_EQ((*data::whats_next(snap, 1))["band"], 11);
  // Writing state doesn't touch the snapshot already held; the change is seen through the new one
  // taken on the next line.
  world.write_state({}, {});
  const auto after = data::whats_next(data::take_snapshot(), 3);
  EXPECT_NE(after, a);
  EXPECT_EQ((*after)["current"], Json::array());
  // Offsets far out of range clamp instead of overflowing.
  EXPECT_EQ((*data::whats_next(data::take_snapshot(), std::numeric_limits<int64_t>::max()))["band"],
            std::numeric_limits<int64_t>::max());
  // Ops 10 plus -1000 gives -990: a negative band is kept as it is and not raised to zero or to
  // Ops.
  const auto below = data::whats_next(data::take_snapshot(), -1000);
  EXPECT_EQ((*below)["band"], -990);
  EXPECT_EQ(ids((*below)["stretch"]).front(), 201);  // everything above Ops is a stretch then
}

}  // namespace
}  // namespace quenlow::testing

namespace quenlow::testing {
namespace {

// The curated file the app ships: every entry reads back whole, and between them they show every
// way a storyline starts and every kind of confidence.
TEST(ShippedTriggers, EveryEntryIsKeptAndEveryKindAppears) {
  const auto text = files::read(paths::get().APP_DIR / "dashboard" / "storyline_triggers.json");
  // The text is dereferenced next, so a file that can't be read must end the test here.
  ASSERT_TRUE(text);
  const Json raw = Json::parse(*text);
  const data::Triggers triggers = data::parse_triggers(raw);
  // The parser drops bad entries silently, so comparing the counts is what reveals a mistyped
  // field in the shipped file.
  EXPECT_EQ(triggers.size(), raw.size());
  std::set<std::string> kinds, confidences;
  size_t sourced = 0;
  for (const auto& [name, t] : triggers) {
    // kind and confidence may be missing from an entry, so only those present are collected.
    if (t.kind) kinds.insert(*t.kind);
    if (t.confidence) confidences.insert(*t.confidence);
    sourced += t.source.has_value();
    // Stricter than the parser, which keeps an entry whose how is null: here each entry must tell
    // the player something.
    EXPECT_FALSE(t.how.empty()) << name;
  }
  // An exact match in both directions: a new kind in the file, or the loss of the last entry of an
  // existing kind, means this list has to change too.
  EXPECT_EQ(kinds, (std::set<std::string>{"ops_level", "after_mission", "holodeck", "battle_pass", "event", "retired",
                                          "choice", "internal", "alliance_reward", "bundle", "unknown"}));
  for (const char* word : {"confirmed", "low", "medium"}) EXPECT_TRUE(confidences.count(word)) << word;
  // The three words above are already in the set, so a size over 3 proves at least one more.
  EXPECT_GT(confidences.size(), 3u);  // and some other word
  EXPECT_GT(sourced, 0u);
  EXPECT_LT(sourced, triggers.size());  // some notes have no source
}

}  // namespace
}  // namespace quenlow::testing
