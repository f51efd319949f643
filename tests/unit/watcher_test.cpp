/*
 * Checks the alert feed, the alert texts, and the watcher that decides which changes deserve an
 * alert. Most tests drive one watcher check over several passes with a hand-set clock or sync
 * stamp, then read the feed for what each pass added. The watcher carries its memory of past
 * alerts from pass to pass, so the order of the calls is part of each test. An accepted event gets
 * the next id, is stored, and may raise a toast, which TestFeed records as text. The last tests
 * run whole passes and the loop, where a failure must be logged without stopping the rest.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "support/captured_log.h"
#include "base/logging.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "watcher/feed.h"
#include "watcher/watcher.h"

namespace quenlow {
namespace {

using watcher::Feed;
using watcher::Watcher;

// Malformed text throws here, so a typing slip in a test's JSON fails that test at once.
Json j(const char* text) { return json::parse(text); }

// A feed with switches the test turns, its toasts recorded and a clock the test sets.
struct TestFeed {
  // The kinds that are switched off. The feed asks again on each push, so a test can change this
  // between passes.
  std::set<std::string> off;
  std::vector<std::string> toasts;  // "title / body"
  int64_t now = 5000;
  // The three functions capture this object and read the members above, so a TestFeed must stay
  // where it was made: a copy's feed would still use the original's switches, toasts and clock.
  Feed feed{[this](std::string_view kind) { return !off.contains(std::string(kind)); },
            [this](const std::string& title, const std::string& body) { toasts.push_back(title + " / " + body); },
            [this] { return now; }};

  // Bodies (or titles when asked) of the events after `since`.
  std::vector<std::string> bodies(int64_t since = 0, const char* key = "body") const {
    std::vector<std::string> out;
    for (const auto& e : feed.events_since(since)) out.push_back(e[key].get<std::string>());
    return out;
  }
};

using testing::CapturedLog;

using Strings = std::vector<std::string>;

// --- the feed ---------------------------------------------------------------------------------

TEST(AlertFeed, EventsHaveIdsTimesAndExactlyTheirKeys) {
  TestFeed f;
  const Json first = f.feed.push("timer", "Timer finished", "Ops is done.");
  f.now = 5007;
  const Json second = f.feed.push("faction", "Swarm reputation", "Hostile.", "serious", false);
  // Comparing the whole object also catches an extra key, which checks on single fields would
  // miss.
  EXPECT_EQ(first, j(R"({"id":1,"t":5000,"kind":"timer","title":"Timer finished","body":"Ops is done.","level":"info"})"));
  EXPECT_EQ(second["id"], 2);
  EXPECT_EQ(second["t"], 5007);
  EXPECT_EQ(second["level"], "serious");
  EXPECT_EQ(f.toasts, Strings{"Timer finished / Ops is done."});  // the second asked for no toast
  // The event kept without a toast is still in the feed; the last argument of push affects only
  // the toast.
  EXPECT_EQ(f.feed.events_since(0), Json::array({first, second}));
  EXPECT_EQ(f.feed.latest_id(), 2);
}

TEST(AlertFeed, KeepsTheLastHundredAndAnswersAnySince) {
  TestFeed f;
  EXPECT_EQ(f.feed.latest_id(), 0);
  EXPECT_EQ(f.feed.events_since(0), Json::array());
  // 150 pushes into a feed of 100 drop ids 1 to 50, and the ids keep counting.
  for (int i = 1; i <= 150; ++i) f.feed.push("test", "T", std::to_string(i), "info", false);
  const Json all = f.feed.events_since(0);
  ASSERT_EQ(all.size(), 100u);
  EXPECT_EQ(all.front()["id"], 51);
  EXPECT_EQ(all.back()["id"], 150);
  EXPECT_EQ(f.feed.latest_id(), 150);
  // Asking since 60 gives 61 to 150, which is 90 events. A value older than the oldest kept event
  // gives all 100, and one at or past the newest gives none, out to both ends of the integer
  // range.
  struct Case {
    int64_t since;
    size_t count;
    int64_t first;
  } cases[] = {{-5, 100, 51}, {INT64_MIN, 100, 51}, {60, 90, 61}, {149, 1, 150}, {150, 0, 0}, {INT64_MAX, 0, 0}};
  for (const auto& c : cases) {
    const Json got = f.feed.events_since(c.since);
    EXPECT_EQ(got.size(), c.count) << c.since;
    // front() on an empty array is undefined, so the first id is checked only where events are
    // expected.
    if (c.count) {
      EXPECT_EQ(got.front()["id"], c.first) << c.since;
    }
  }
}

TEST(AlertFeed, TenThousandPushesStayBounded) {
  TestFeed f;
  for (int i = 0; i < 10000; ++i) f.feed.push("test", "T", "b", "info", false);
  EXPECT_EQ(f.feed.events_since(0).size(), watcher::FEED_SIZE);
  EXPECT_EQ(f.feed.latest_id(), 10000);
}

TEST(AlertFeed, SwitchedOffKindsLeaveNoTrace) {
  TestFeed f;
  f.off = {"timer"};
  // A refused push returns null and uses up no id, so a page that polls by id sees no gap.
  EXPECT_TRUE(f.feed.push("timer", "Timer finished", "x").is_null());
  EXPECT_TRUE(f.toasts.empty());
  EXPECT_EQ(f.feed.latest_id(), 0);
  EXPECT_EQ(f.feed.push("test", "Test alert", "Alerts are working.")["id"], 1);  // ids skip nothing
}

// The toast starts a process: the page's polls must not wait on it, so the feed is free by then.
TEST(AlertFeed, ToastIsRaisedAfterTheLockIsReleased) {
  int64_t seen = -1;
  // The toast function needs the feed, but is passed to its constructor, so it reaches the feed
  // through a pointer set afterwards.
  Feed* self = nullptr;
  Feed feed([](std::string_view) { return true; }, [&](const std::string&, const std::string&) { seen = self->latest_id(); },
            [] { return int64_t{1}; });
  self = &feed;
  feed.push("test", "Test alert", "Alerts are working.");
  // Reading the id from inside the toast would hang if the lock were still held. The value 1 also
  // shows that the event was stored before the toast was raised.
  EXPECT_EQ(seen, 1);
}

// --- texts ------------------------------------------------------------------------------------

TEST(AlertTexts, Bodies) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {watcher::timer_body("Research: Warp Basics \u2192 L4"), "Research: Warp Basics \u2192 L4 is done."},
      {watcher::boost_body("Miner boost", 90), "Miner boost ends in 1 minute."},
      {watcher::boost_body("Miner boost", 30), "Miner boost ends in 1 minute."},
      {watcher::boost_body("Miner boost", 0), "Miner boost ends in 1 minute."},
      {watcher::boost_body("Miner boost", 120), "Miner boost ends in 2 minutes."},
      {watcher::boost_body("Miner boost", 3600), "Miner boost ends in 60 minutes."},
      {watcher::alliance_body("Armada", 59, "Every day 20:00"), "Armada starts in 1 minute (Every day 20:00)."},
      {watcher::alliance_body("Armada", 870, "Tuesday 20:00"), "Armada starts in 14 minutes (Tuesday 20:00)."},
      {watcher::promo_body(j(R"({"code":"VRK2026","note":"500 Latinum","expires":"2026-12-31"})")),
       "VRK2026: 500 Latinum until 2026-12-31. Redeem it on the official site."},
      {watcher::promo_body(j(R"({"code":"HELLO","note":"A chest"})")), "HELLO: A chest. Redeem it on the official site."},
      {watcher::promo_body(j(R"({"code":"HELLO","note":"A chest","expires":null})")),
       "HELLO: A chest. Redeem it on the official site."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// --- de-duplication, pass by pass -------------------------------------------------------------

constexpr int64_t T0 = 10000;

Json job(const char* what, int64_t ends_at) { return Json{{"what", what}, {"ends_at", ends_at}}; }

// Each case: passes of (clock, jobs), and the bodies each pass adds to the feed.
TEST(WatcherTimers, EachFinishAlertsOnce) {
  // The alerts are what this one pass adds, not the running total. An empty list says that the
  // pass must stay silent.
  struct Pass {
    int64_t now;
    Json jobs;
    Strings alerts;
  };
  // A finish long before the watcher's start (T0) is taken as old news, while one 20 s before it
  // still alerts. In the sped-up case the end moves from 10100 to 10090 to 10050; only the last
  // has passed when the clock reads 10060, so one alert comes and the earlier ends raise none.
  // Fractions are no new finish: 10050.7 and 10050.2 count as the same timer.
  struct Case {
    const char* name;
    std::vector<Pass> passes;
  } cases[] = {
      {"ended an hour before start: remembered quietly",
       {{T0, Json::array({job("Ops", T0 - 3600)}), {}}, {T0 + 30, Json::array({job("Ops", T0 - 3600)}), {}}}},
      {"ended 20 s before start: still news",
       {{T0, Json::array({job("Ops", T0 - 20)}), {"Ops is done."}}, {T0 + 30, Json::array({job("Ops", T0 - 20)}), {}}}},
      {"ends while the app runs",
       {{T0, Json::array({job("Ops", T0 + 40)}), {}},
        {T0 + 30, Json::array({job("Ops", T0 + 40)}), {}},
        {T0 + 60, Json::array({job("Ops", T0 + 40)}), {"Ops is done."}},
        {T0 + 90, Json::array({job("Ops", T0 + 40)}), {}},
        {T0 + 120, Json::array(), {}}}},
      {"sped up while running (the end time moves every sync): one alert at the end",
       {{T0, Json::array({job("Lab", T0 + 100)}), {}},
        {T0 + 30, Json::array({job("Lab", T0 + 90)}), {}},
        {T0 + 60, Json::array({job("Lab", T0 + 50)}), {"Lab is done."}},
        {T0 + 90, Json::array({job("Lab", T0 + 50)}), {}}}},
      {"clock jumps backwards after the alert",
       {{T0 + 100, Json::array({job("Ops", T0 + 50)}), {"Ops is done."}},
        {T0 - 500, Json::array({job("Ops", T0 + 50)}), {}},
        {T0 + 200, Json::array({job("Ops", T0 + 50)}), {}}}},
      {"clock jumps backwards before the end",
       {{T0, Json::array({job("Ops", T0 + 50)}), {}},
        {T0 - 3000, Json::array({job("Ops", T0 + 50)}), {}},
        {T0 + 60, Json::array({job("Ops", T0 + 50)}), {"Ops is done."}}}},
      {"the same job type twice: each level is its own timer",
       {{T0 + 100, Json::array({job("Ops \u2192 L5", T0 + 10), job("Ops \u2192 L6", T0 + 90)}),
         {"Ops \u2192 L5 is done.", "Ops \u2192 L6 is done."}}}},
      {"absurd and missing times",
       {{T0 + 100,
         j(R"([{"what":"Never","ends_at":9000000000000000},{"what":"Zero","ends_at":0},
               {"what":"Text","ends_at":"soon"},{"what":"None"},"not a job",{"what":"Float","ends_at":10050.7}])"),
         {"Float is done."}},
        {T0 + 200, j(R"([{"what":"Never","ends_at":9000000000000000},{"what":"Float","ends_at":10050.2}])"), {}}}},
      {"jobs that are no list", {{T0, j(R"({"a":1})"), {}}, {T0, Json(), {}}}},
  };
  for (const auto& c : cases) {
    // A new feed and watcher for each case keep the memory of one case out of the next; within a
    // case both live through all its passes.
    TestFeed f;
    Watcher w(f.feed, T0);
    for (size_t i = 0; i < c.passes.size(); ++i) {
      // Taken before the check, so that reading the events after this id gives just this pass's
      // alerts.
      const int64_t before = f.feed.latest_id();
      w.check_timers(c.passes[i].jobs, c.passes[i].now);
      EXPECT_EQ(f.bodies(before), c.passes[i].alerts) << c.name << ", pass " << i + 1;
    }
  }
}

TEST(WatcherTimers, SwitchedOffTimersAreStillMarkedSeen) {
  TestFeed f;
  Watcher w(f.feed, T0);
  f.off = {"timer"};
  // Ops ended at 10010 and the clock reads 10030, so this would alert if the switch were on. The
  // watcher marks the finish as handled although the feed refused it.
  w.check_timers(Json::array({job("Ops", T0 + 10)}), T0 + 30);
  EXPECT_EQ(f.feed.latest_id(), 0);
  EXPECT_TRUE(f.toasts.empty());
  f.off.clear();
  w.check_timers(Json::array({job("Ops", T0 + 10)}), T0 + 60);
  EXPECT_EQ(f.feed.latest_id(), 0);  // no replay
  // Ops stays silent because it was marked while switched off; Lab ends at 10070, which is new at
  // 10090.
  w.check_timers(Json::array({job("Ops", T0 + 10), job("Lab", T0 + 70)}), T0 + 90);
  EXPECT_EQ(f.bodies(), Strings{"Lab is done."});
  EXPECT_EQ(f.bodies(0, "title"), Strings{"Timer finished"});
  EXPECT_EQ(f.toasts, Strings{"Timer finished / Lab is done."});
}

// The first argument is the time of the last sync and works as a stamp: a pass with the same stamp
// as before is skipped. Each faction and kind is reported once for the watcher's lifetime, so a
// warning that clears and returns stays silent.
TEST(WatcherFactions, FirstSyncQuietThenOncePerFactionAndKind) {
  TestFeed f;
  Watcher w(f.feed, T0);
  const Json hostile = j(R"([{"faction":"Swarm","kind":"hostile","level":"serious","text":"The Swarm attack on sight."}])");
  w.check_factions(nullptr, hostile);  // never synced: nothing
  EXPECT_EQ(f.feed.latest_id(), 0);
  w.check_factions("2026-12-16T01:00:00+00:00", hostile);
  EXPECT_EQ(f.bodies(0, "title"), Strings{"Swarm reputation"});
  EXPECT_EQ(f.feed.events_since(0)[0]["level"], "serious");
  EXPECT_TRUE(f.toasts.empty());  // standing at start: feed only
  Json both = hostile;
  both.push_back(j(R"({"faction":"Karvan","kind":"drop","level":"warning","text":"Karvan standing fell."})"));
  // The Karvan entry is new here but must wait: the stamp has not moved. It must not be marked as
  // seen either, or the next sync would miss it.
  w.check_factions("2026-12-16T01:00:00+00:00", both);  // same sync: not looked at
  EXPECT_EQ(f.feed.latest_id(), 1);
  w.check_factions("2026-12-16T01:05:00+00:00", both);
  // Id 1 is the Swarm event from the first sync, so this lists only what came after it.
  EXPECT_EQ(f.bodies(1), Strings{"Karvan standing fell."});
  EXPECT_EQ(f.toasts, Strings{"Karvan reputation / Karvan standing fell."});
  w.check_factions("2026-12-16T01:06:00+00:00", Json::array());  // cleared
  w.check_factions("2026-12-16T01:07:00+00:00", both);            // and back: once per app run
  EXPECT_EQ(f.feed.latest_id(), 2);
}

// Unlike the factions, the first sync adds nothing to the feed and just sets the baseline. Later
// syncs are compared with the one before, so a sentence that drops out and returns alerts again.
TEST(WatcherArtifacts, BaselineThenNewSentencesInOrder) {
  TestFeed f;
  Watcher w(f.feed, T0);
  w.check_artifacts(nullptr, {"Restore Cloak Core to level 1"});
  w.check_artifacts("s1", {"Restore Cloak Core to level 1"});  // the baseline
  EXPECT_EQ(f.feed.latest_id(), 0);
  // An unchanged stamp leaves the baseline alone. Had Zeta Lens been taken into it here, the alert
  // expected at "s2" would be lost.
  w.check_artifacts("s1", {"Restore Cloak Core to level 1", "Upgrade Zeta Lens to level 2"});  // same sync
  EXPECT_EQ(f.feed.latest_id(), 0);
  w.check_artifacts("s2", {"Upgrade Zeta Lens to level 2", "Restore Cloak Core to level 1",
                           "Upgrade the Artifact Gallery to level 3", "Upgrade Beacon to level 4"});
  // New sentences come out sorted and not in the order given. Sorting by bytes puts capitals
  // before small letters, so "Upgrade Zeta" precedes "Upgrade the". Restore Cloak Core was in the
  // baseline and stays silent.
  EXPECT_EQ(f.bodies(), (Strings{"Upgrade Beacon to level 4.", "Upgrade Zeta Lens to level 2.",
                                 "Upgrade the Artifact Gallery to level 3."}));
  EXPECT_EQ(f.bodies(0, "title"), (Strings{"Artifact ready", "Artifact ready", "Gallery upgrade ready"}));
  w.check_artifacts("s3", {"Restore Cloak Core to level 1"});                             // dropped out
  w.check_artifacts("s4", {"Restore Cloak Core to level 1", "Upgrade Beacon to level 4"});  // and back
  // Ids 1 to 3 came from "s2", so this shows only the return of Beacon.
  EXPECT_EQ(f.bodies(3), Strings{"Upgrade Beacon to level 4."});
}

TEST(WatcherBoosts, OnceNearTheEndAndAgainWhenRenewed) {
  TestFeed f;
  Watcher w(f.feed, T0);
  // One second over the limit: the alert is due once 3600 s or less are left.
  w.check_boosts(j(R"([{"id":7,"name":"Miner boost","expires":20000,"left":3601}])"));
  EXPECT_EQ(f.feed.latest_id(), 0);
  w.check_boosts(j(R"([{"id":7,"name":"Miner boost","expires":20000,"left":3600}])"));
  // The same id and expiry were reported by the pass before, so the shorter time left gives no
  // second alert. A new expiry, as in the next call, does.
  w.check_boosts(j(R"([{"id":7,"name":"Miner boost","expires":20000,"left":90}])"));
  w.check_boosts(j(R"([{"id":7,"name":"Miner boost","expires":30000,"left":90}])"));  // renewed
  EXPECT_EQ(f.bodies(), (Strings{"Miner boost ends in 60 minutes.", "Miner boost ends in 1 minute."}));
  EXPECT_EQ(f.feed.events_since(0)[0]["level"], "warn");
  EXPECT_EQ(f.bodies(0, "title"), (Strings{"Boost ending soon", "Boost ending soon"}));
}

TEST(WatcherAlliance, EachOccurrenceOnceWithinItsReminder) {
  TestFeed f;
  Watcher w(f.feed, T0);
  // The text in "next" names the occurrence, and "remind" is in minutes: 15 allows alerts from 900
  // s before the start, so 901 is too early and 870 is in time.
  auto event = [](int64_t in, const char* next, int64_t remind = 15) {
    return Json::array({Json{{"name", "Armada"}, {"remind", remind}, {"next", next}, {"in_seconds", in},
                             {"when", "Every day 20:00"}}});
  };
  w.check_alliance(event(901, "2026-12-16T20:00"));  // beyond 15 minutes
  w.check_alliance(event(870, "2026-12-16T20:00"));
  w.check_alliance(event(59, "2026-12-16T20:00"));
  w.check_alliance(event(870, "2026-12-17T20:00"));  // the next day's
  w.check_alliance(event(30, "2026-12-18T20:00", 0));  // no reminder wanted
  // Two alerts from five calls. The call at 59 s repeats an occurrence already reported, and the
  // last has its reminder set to 0, which turns it off even 30 s before the start.
  EXPECT_EQ(f.bodies(), (Strings{"Armada starts in 14 minutes (Every day 20:00).",
                                 "Armada starts in 14 minutes (Every day 20:00)."}));
  EXPECT_EQ(f.bodies(0, "title"), (Strings{"Armada soon", "Armada soon"}));
}

TEST(WatcherPromo, EveryNewCode) {
  TestFeed f;
  Watcher w(f.feed, T0);
  // There is no quiet baseline for codes: those present on the first pass are announced too.
  w.check_promo(j(R"([{"code":"A1","note":"Chest"},{"code":"B2","note":"Latinum","expires":"2027-01-01"}])"));
  EXPECT_EQ(f.bodies(), (Strings{"A1: Chest. Redeem it on the official site.",
                                 "B2: Latinum until 2027-01-01. Redeem it on the official site."}));
  EXPECT_EQ(f.bodies(0, "title"), (Strings{"New promo code", "New promo code"}));
}

TEST(WatcherMod, StandingProblemsOnceAndAgainAfterClearing) {
  TestFeed f;
  Watcher w(f.feed, T0);
  const Json missing = j(R"([{"kind":"missing","level":"serious","title":"Mod file missing","text":"Put it back."}])");
  // The hosts are part of what identifies this problem: the same list stays silent, while an added
  // host counts as a new problem.
  auto targets = [](const char* hosts) {
    return Json::array({Json{{"kind", "targets"}, {"level", "warn"}, {"title", "Syncs go elsewhere"},
                             {"text", "Other hosts."}, {"hosts", json::parse(hosts)}}});
  };
  // The list is the full set of problems standing at that pass, so one that is left out counts as
  // cleared. Pass 3 clears the missing file, which is why pass 4 reports it again.
  struct Pass {
    Json problems;
    Strings titles;
  } passes[] = {
      {missing, {"Mod file missing"}},
      {missing, {}},
      {Json::array(), {}},
      {missing, {"Mod file missing"}},
      {targets(R"(["a.example"])"), {"Syncs go elsewhere"}},
      {targets(R"(["a.example"])"), {}},
      {targets(R"(["a.example","b.example"])"), {"Syncs go elsewhere"}},
  };
  for (size_t i = 0; i < std::size(passes); ++i) {
    const int64_t before = f.feed.latest_id();
    w.check_mod(passes[i].problems);
    EXPECT_EQ(f.bodies(before, "title"), passes[i].titles) << "pass " << i + 1;
  }
  EXPECT_EQ(f.feed.events_since(0)[0]["level"], "serious");
  // One toast for each of the passes 1, 4, 5 and 7; these alerts ask for a toast even on the first
  // pass.
  EXPECT_EQ(f.toasts.size(), 4u);
}

// --- passes and the loop ----------------------------------------------------------------------

class WatcherPass : public ::testing::Test {
 protected:
  // Writes the catalog the model reads, before a test builds an account.
  void SetUp() override { testing::CatalogFiles().write(dirs_.paths().CATALOG); }
  // Job u1 ends at 9000 + 1060 = 10060, which is T0 + 60, and u2 at 14000, later than any clock
  // used below. So "Ship is done." is the one timer alert this account can give here.
  data::Snapshot account(int64_t now) {
    data::Snapshot s = data::snapshot_for(std::make_shared<const Json>(
        j(R"({"updated_at":"2026-12-16T01:00:00+00:00","records":{"job":{
              "u1":{"job_type":2,"start_time":9000,"duration":1060},
              "u2":{"job_type":13,"start_time":9000,"duration":5000}}}})")));
    // Replaces the snapshot's own time, so that the timers are judged by the test's clock.
    s.now = now;
    return s;
  }
  testing::ModelDirs dirs_;
  TestFeed f_;
};

TEST_F(WatcherPass, TimersFromTheAccountsJobs) {
  Watcher w(f_.feed, T0);
  int asked = 0;
  // The passes at 10000 and 10030 come before the end at 10060, the third meets it exactly and
  // alerts, and the fourth finds it already reported.
  for (int64_t now : {T0, T0 + 30, T0 + 60, T0 + 90})
    w.pass({true, [&] {
              ++asked;
              return account(now);
            }});
  EXPECT_EQ(asked, 4);  // once per pass
  EXPECT_EQ(f_.bodies(), Strings{"Ship is done."});
}

TEST_F(WatcherPass, WithoutCatalogTheAccountIsNotRead) {
  Watcher w(f_.feed, T0);
  w.pass({false, [&]() -> data::Snapshot {
            // ADD_FAILURE marks the test as failed but does not leave the function, so a snapshot
            // must still be returned.
            ADD_FAILURE() << "the account was read without a catalog";
            return account(T0);
          }});
  EXPECT_EQ(f_.feed.latest_id(), 0);
}

TEST_F(WatcherPass, AFailingStepIsLoggedAndTheRestRun) {
  CapturedLog log;
  Watcher w(f_.feed, T0);
  int asked = 0;
  w.pass({true, [&]() -> data::Snapshot {
            ++asked;
            throw std::runtime_error("state.json is broken");
          }});
  EXPECT_EQ(asked, 1);  // the failure is kept for the pass, not asked again by each step
  const std::string text = log.text();
  // Each step that needs the account logs the failure under its own name, with the type and text
  // of the exception, and the pass goes on to the next step.
  EXPECT_NE(text.find("watcher step timers failed: std::runtime_error: state.json is broken"), std::string::npos)
      << text;
  EXPECT_NE(text.find("watcher step alliance events failed"), std::string::npos);
  EXPECT_EQ(text.find("watcher step mod failed"), std::string::npos);  // needs no account
  // The next pass reads the account afresh.
  w.pass({true, [&] { return account(T0 + 100); }});
  EXPECT_EQ(f_.bodies(), Strings{"Ship is done."});
}

TEST_F(WatcherPass, TheLoopOutlivesAFailingPass) {
  CapturedLog log;
  Watcher w(f_.feed, T0);
  int passes = 0;
  watcher::run(
      w,
      [&]() -> watcher::World {
        // The first call throws before there is a world to look at, so this failure hits the whole
        // pass and not one step. The second pass raises the alert and the third has nothing to
        // add.
        if (++passes == 1) throw std::runtime_error("no world");
        return {true, [&] { return account(T0 + 100); }};
      },
      std::chrono::milliseconds(0), [&] { return passes < 3; });
  // The loop waits 0 ms between passes and ends when the last function returns false, after the
  // third pass.
  EXPECT_EQ(passes, 3);
  EXPECT_NE(log.text().find("watcher pass failed: std::runtime_error: no world"), std::string::npos);
  EXPECT_EQ(f_.bodies(), Strings{"Ship is done."});
}

TEST(WatcherInterval, TestHooksShortenIt) {
  {
    // Without the hooks variable the seconds variable is ignored and the normal 30 s apply. The
    // block ends the lives of both overrides, which restores the environment before the next pair
    // is set.
    testing::ScopedEnv hooks("HL_TEST_HOOKS", std::nullopt);
    testing::ScopedEnv seconds("HL_WATCHER_SECONDS", "0.2");
    EXPECT_EQ(watcher::interval(), std::chrono::milliseconds(30000));
  }
  testing::ScopedEnv hooks("HL_TEST_HOOKS", "1");
  testing::ScopedEnv seconds("HL_WATCHER_SECONDS", "0.2");
  // The value is read as fractional seconds: 0.2 gives 200 ms. Reading it as a whole number would
  // give 0.
  EXPECT_EQ(watcher::interval(), std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace quenlow
