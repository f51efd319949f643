// The account state and the snapshots: State, take_snapshot, for_user, the helpers over the state,
// memo_key and ViewCache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "model/account.h"
#include "model/status.h"
#include "model/snapshot.h"
#include "views/view_cache.h"
#include "unit/model_fixture.h"

namespace quenlow::data {
namespace {

namespace fs = std::filesystem;

using testing::ModelDirs;
using namespace std::chrono_literals;

// Writes a file and gives it a chosen modification time, so tests control what the cache sees.
void write_at(const fs::path& path, const std::string& text, fs::file_time_type when) {
  testing::write_text(path, text);
  // Has to follow the write, which stamps the file with the current time.
  fs::last_write_time(path, when);
}

// Gives each test its own folders with a catalog but no state file, so a test starts from the
// missing-state case until it calls write_state.
class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::CatalogFiles().write(dirs.paths().CATALOG); }
  fs::path state_file() const { return dirs.paths().STATE_FILE; }
  void write_state(const Json& state, fs::file_time_type when) { write_at(state_file(), json::compact(state), when); }

  ModelDirs dirs;
  // An hour back, so that t0 + 1s and t0 + 2s are distinct times that still lie in the past.
  const fs::file_time_type t0 = fs::file_time_type::clock::now() - 1h;
};

TEST_F(AccountTest, MissingStateIsEmptyAndStable) {
  const auto a = State::get();
  // A missing file yields both containers as empty objects, so readers can look into records and
  // other without a special case.
  EXPECT_EQ(*a, Json({{"records", Json::object()}, {"other", Json::object()}}));
  // The empty state is kept as one object too, not built again on each read.
  EXPECT_EQ(State::get().get(), a.get());
  EXPECT_EQ(ops_level(*a), 1);
  EXPECT_TRUE(_ids(*a, "mission", "mid").empty());
  EXPECT_TRUE(synced_at().is_null());
  const Json s = status();
  EXPECT_EQ(s["has_state"], false);
  EXPECT_EQ(s["catalog_version"], "7.1");
  EXPECT_EQ(s["app_version"], "1.3.0");
}

TEST_F(AccountTest, StateIsReReadOnlyWhenTheFileChanges) {
  write_state({{"updated_at", "A"}, {"records", Json::object()}}, t0);
  const auto a = State::get();
  EXPECT_EQ((*a)["updated_at"], "A");
  EXPECT_EQ(State::get().get(), a.get());

  // The new text has the same length as the old one, so only the later modification time reveals
  // the change.
  write_state({{"updated_at", "B"}, {"records", Json::object()}}, t0 + 1s);
  const auto b = State::get();
  EXPECT_EQ((*b)["updated_at"], "B");
  // A state read from a file has an identity other than 0.
  EXPECT_NE(State::current().identity, 0u);
  EXPECT_EQ(State::get().get(), b.get());

  // A replace within the file system's time granularity still shows when the size differs.
  write_state({{"updated_at", "CC"}, {"records", Json::object()}}, t0 + 1s);
  EXPECT_EQ(synced_at(), "CC");
  EXPECT_EQ(status()["has_state"], true);

  fs::remove(state_file());
  // Removing the file drops the remembered state as well; the last value read is not served on.
  EXPECT_TRUE(synced_at().is_null());
}

TEST_F(AccountTest, UnparsableStateThrowsUntilRepaired) {
  write_at(state_file(), "{\"records\": {", t0);
  // State::get and take_snapshot let the parse error through, while last_sync and status turn it
  // into null.
  EXPECT_THROW(State::get(), std::exception);
  EXPECT_TRUE(last_sync().is_null());  // the pages' polls read it as "no sync yet"
  EXPECT_TRUE(status()["synced_at"].is_null());
  EXPECT_THROW(take_snapshot(), std::exception);
  // A later modification time is enough to recover, and a state without records still reads.
  write_state({{"updated_at", "ok"}}, t0 + 1s);
  EXPECT_EQ(synced_at(), "ok");
}

TEST(AccountHelpers, OpsLevelRules) {
  struct Case {
    const char* name;
    Json state;
    int64_t want;
  };
  // The fallback source for the level: a module record with bid 0, here at level 7.
  const Json ops_module = {{"module", {{"0", {{"bid", 0}, {"level", 7}}}}}};
  // A profile level above 0 wins (12 over 7). A level of 0, a missing level or a profile that is
  // not an object falls through to the Ops record, and without a level there the result is 1.
  const Case cases[] = {
      {"profile level", {{"other", {{"profile", {{"level", 12}}}}}, {"records", ops_module}}, 12},
      {"profile level 0 falls back to Ops", {{"other", {{"profile", {{"level", 0}}}}}, {"records", ops_module}}, 7},
      {"profile without level", {{"other", {{"profile", Json::object()}}}, {"records", ops_module}}, 7},
      {"profile not an object", {{"other", {{"profile", Json::array()}}}, {"records", ops_module}}, 7},
      {"profile level 0, no Ops record", {{"other", {{"profile", {{"level", 0}}}}}, {"records", Json::object()}}, 1},
      {"Ops record without level", {{"records", {{"module", {{"0", {{"bid", 0}}}}}}}}, 1},
      {"empty state", Json::object(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ops_level(c.state), c.want) << c.name;
}

TEST(AccountHelpers, IdsOfAFieldAcrossRecords) {
  const Json state = {{"records",
                       {{"mission", {{"1", {{"mid", 5}}}, {"2", {{"mid", 6.0}}}, {"3", {{"mid", nullptr}}},
                                     {"4", {{"other", 1}}}, {"5", {{"mid", "7"}}}}},
                        {"active_mission", {{"9", {{"mid", 9}}}}}}}};
  // 6.0 is read as 6. The null, the record without mid and the text "7" are skipped rather than
  // converted or reported as errors.
  EXPECT_EQ(_ids(state, "mission", "mid"), (std::unordered_set<int64_t>{5, 6}));
  EXPECT_EQ(_ids(state, "active_mission", "mid"), (std::unordered_set<int64_t>{9}));
  EXPECT_TRUE(_ids(state, "research", "rid").empty());
}

TEST_F(AccountTest, SnapshotHoldsTheAccountAndItsFacts) {
  write_state({{"updated_at", "file"},
               {"records", {{"mission", {{"1", {{"mid", 5}}}}}, {"active_mission", {{"2", {{"mid", 6}}}}}}},
               {"other", {{"profile", {{"level", 9}}}}}},
              t0);
  const Snapshot a = take_snapshot();
  // The snapshot shares the state object with State::get instead of copying it.
  EXPECT_EQ(a.state.get(), State::get().get());
  // The facts are worked out from the records: ops from the profile level, done from mission and
  // active from active_mission.
  EXPECT_EQ(a.account->ops, 9);
  EXPECT_EQ(a.account->done, (IdSet{5}));
  EXPECT_EQ(a.account->active, (IdSet{6}));
  // No history or gates file was written, and both read as empty arrays, not as null.
  EXPECT_EQ(*a.history, Json::array());
  EXPECT_EQ(*a.gates, Json::array());
  EXPECT_EQ(a.prefs->site_base, DEFAULT_SITE_BASE);
  // The same state gives the same facts object and key.
  const Snapshot b = take_snapshot();
  // Sharing the facts and the key is what lets a cached view be found again while nothing has
  // changed.
  EXPECT_EQ(b.account.get(), a.account.get());
  EXPECT_EQ(b.key, a.key);
}

TEST_F(AccountTest, ForUserHandsTheBlockASnapshotOfThatAccount) {
  write_state({{"updated_at", "file"}}, t0);
  // Kept for the pointer check at the end, which shows that the process state was neither replaced
  // nor read again.
  const auto file_state = State::get();
  const auto outer = std::make_shared<const Json>(Json{{"records", {{"mission", {{"1", {{"mid", 3}}}}}}}});
  const auto gates = std::make_shared<const Json>(Json::array({{{"mission", 1}, {"requires", 2}}}));
  const MemoKey process_key = take_snapshot().key;
  // The null history reaches the block as an empty array, while the gates are handed on as the
  // same object.
  for_user(outer, nullptr, gates, [&](const Snapshot& snap) {
    EXPECT_EQ(snap.state.get(), outer.get());
    EXPECT_EQ(snap.account->done, (IdSet{3}));
    EXPECT_EQ(*snap.history, Json::array());
    EXPECT_EQ(snap.gates.get(), gates.get());
    // A different key keeps a view cached for the process account from being served for this one,
    // and the other way round.
    EXPECT_NE(snap.key, process_key);
    // The nested call starts from its own arguments: it gets empty gates, not those of the
    // surrounding block.
    for_user(Json{{"updated_at", "inner"}}, [&](const Snapshot& inner) {
      EXPECT_EQ((*inner.state)["updated_at"], "inner");
      EXPECT_EQ(*inner.gates, Json::array());
      EXPECT_NE(inner.key, snap.key);
    });
  });
  // The process's own account is untouched, also after a block that failed.
  EXPECT_THROW(for_user(Json::object(), [&](const Snapshot&) -> int { throw std::runtime_error("view failed"); }),
               std::runtime_error);
  EXPECT_EQ(State::get().get(), file_state.get());
  EXPECT_EQ(synced_at(), "file");
  EXPECT_EQ(take_snapshot().key, process_key);
}

TEST(ViewPrefs, FromTheSettingsWithFallbacks) {
  EXPECT_EQ(view_prefs(Json::object()).site_base, DEFAULT_SITE_BASE);
  EXPECT_EQ(view_prefs(Json::object()).patch_notes_url, DEFAULT_PATCH_NOTES_URL);
  const ViewPrefs p = view_prefs(Json{{"site_base", "http://127.0.0.1:9/x//"}, {"patch_notes_url", "http://n"}});
  // Both trailing slashes are removed.
  EXPECT_EQ(p.site_base, "http://127.0.0.1:9/x");
  EXPECT_EQ(p.patch_notes_url, "http://n");
  EXPECT_EQ(view_prefs(Json{{"site_base", ""}, {"patch_notes_url", 3}}).site_base, DEFAULT_SITE_BASE);
}

// ---- memo_key and the view caches ----

class ViewCacheTest : public AccountTest {
 protected:
  std::shared_ptr<const Json> view(const Snapshot& snap) {
    // The stored value carries the compute count and the sync time, so a test can tell a kept
    // result from a new one.
    return cache.get(memo_key(snap, "view"), [&] {
      ++computes;
      return Json{{"n", computes.load()}, {"synced", snap.state->value("updated_at", Json())}};
    });
  }
  // Takes a fresh snapshot each time, so a changed file leads to a new key.
  std::shared_ptr<const Json> view() { return view(take_snapshot()); }
  MemoKey key_of(auto... extras) { return memo_key(take_snapshot(), extras...); }
  ViewCache<Json> cache;
  // Atomic because in the concurrent test the compute runs on one of several threads.
  std::atomic<int> computes{0};
};

TEST_F(ViewCacheTest, ComputesOncePerChange) {
  write_state({{"updated_at", "A"}}, t0);
  const auto first = view();
  EXPECT_EQ(view().get(), first.get());
  EXPECT_EQ(computes, 1);

  write_state({{"updated_at", "B"}}, t0 + 1s);
  EXPECT_EQ((*view())["synced"], "B");
  EXPECT_EQ(view().get(), view().get());
  // Four calls since the rewrite share a single compute; the other one was for state "A".
  EXPECT_EQ(computes, 2);

  // Each watched file, touched, recomputes once.
  const fs::path watched[] = {dirs.paths().DATA / "user_gates.json", dirs.dashboard("mission_gates.json"),
                              dirs.dashboard("holodeck.json"), dirs.dashboard("storyline_triggers.json")};
  // Continues from the two computes counted above. Four files, the reload and for_user then bring
  // it to 8.
  int want = 2;
  for (const auto& file : watched) {
    write_at(file, "[]", t0 + 2s);
    view();
    EXPECT_EQ(computes, ++want) << file;
    view();
    EXPECT_EQ(computes, want) << file;
  }

  // The files are unchanged here; the new catalog alone changes the key.
  reload_catalog();
  view();
  EXPECT_EQ(computes, ++want);

  for_user(Json::object(), [&](const Snapshot& snap) { view(snap); });
  EXPECT_EQ(computes, ++want);
}

TEST_F(ViewCacheTest, ExtrasAreCompared) {
  // An optional without a value and a null pointer count as the same extra.
  EXPECT_EQ(key_of("a", 1, std::optional<int>()), key_of("a", 1, nullptr));
  EXPECT_NE(key_of("a", 1), key_of("a", 2));
  EXPECT_NE(key_of("a", 1), key_of("b", 1));
  // The fraction is kept in the comparison; 1.5 is not cut down to 1.
  EXPECT_NE(key_of(1), key_of(1.5));
  EXPECT_NE(key_of("a"), take_snapshot().key);
}

TEST_F(ViewCacheTest, ComputeThatFailsStoresNothing) {
  EXPECT_THROW(cache.get(key_of("view"), []() -> Json { throw std::runtime_error("boom"); }), std::runtime_error);
  // Asks with the same key as the failed call. The count of 1 shows that this call had to compute,
  // so neither a result nor the failure was kept.
  view();
  EXPECT_EQ(computes, 1);
}

TEST_F(ViewCacheTest, FiveEntryVariantEmptiesWhenFull) {
  ViewCache<Json> list(5);
  int computed = 0;
  auto get = [&](int offset) { return list.get(key_of(offset, 3), [&] { return Json(++computed); }); };
  for (int i = 0; i < 5; ++i) get(i);
  for (int i = 0; i < 5; ++i) get(i);
  // The first round misses five times and the second finds the five results still held.
  EXPECT_EQ(computed, 5);
  get(5);  // a sixth combination empties the cache first
  EXPECT_EQ(computed, 6);
  get(5);
  get(0);
  // The second get(5) is a hit, as the new entry went in after the emptying. get(0) was dropped
  // and is the seventh compute.
  EXPECT_EQ(computed, 7);
}

TEST_F(ViewCacheTest, ConcurrentMissesComputeOnce) {
  constexpr int kThreads = 6;
  std::atomic<int> arrived{0};
  // Sized before the threads start, so each one writes its own slot and the vector never
  // reallocates under them.
  std::vector<std::shared_ptr<const Json>> got(kThreads);
  std::vector<std::thread> threads;
  const MemoKey key = key_of("view");
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Counted before the call into the cache. A thread held inside get could not count itself
      // later, and the compute waits until all six have arrived.
      ++arrived;
      got[i] = cache.get(key, [&] {
        // Hold the compute until every thread has asked.
        testing::wait_until([&] { return arrived == kThreads; });
        ++computes;
        return Json("result");
      });
    });
  // The results are read only after the joins, when no thread writes to them any more.
  for (auto& t : threads) t.join();
  EXPECT_EQ(computes, 1);
  for (const auto& g : got) EXPECT_EQ(g.get(), got[0].get());
}

TEST_F(ViewCacheTest, SlowComputeDoesNotBlockOtherViews) {
  std::atomic<bool> started{false}, release{false};
  std::thread slow([&] {
    cache.get(key_of("slow"), [&] {
      started = true;
      testing::wait_until([&] { return release.load(); });
      return Json("slow");
    });
  });
  // Makes sure the slow compute is really running before the other view is asked for.
  ASSERT_TRUE(testing::wait_until([&] { return started.load(); }));
  ViewCache<Json> other;
  EXPECT_EQ(*other.get(key_of("other"), [] { return Json("fast"); }), "fast");
  // Has to come before the join, since the slow compute waits for it.
  release = true;
  slow.join();
}

TEST_F(ViewCacheTest, NestedComputeOfTheSameCacheDoesNotDeadlock) {
  ViewCache<Json> list(5);
  // The compute for key 1 asks the same cache for key 2, gets 2 and adds 1. It would hang if get
  // held a lock on the whole cache while computing.
  const auto outer = list.get(key_of(1), [&] { return Json(list.get(key_of(2), [] { return Json(2); })->get<int>() + 1); });
  EXPECT_EQ(*outer, 3);
}

}  // namespace
}  // namespace quenlow::data
