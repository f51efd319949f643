// The account context and the view caches: State, for_user, the helpers over the state,
// memo_key and ViewCache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "model/account.h"
#include "model/status.h"
#include "model/view_cache.h"
#include "unit/model_fixture.h"

namespace quenlow::data {
namespace {

namespace fs = std::filesystem;

using testing::ModelDirs;
using namespace std::chrono_literals;

// Writes a file and gives it a chosen modification time, so tests control what the cache sees.
void write_at(const fs::path& path, const std::string& text, fs::file_time_type when) {
  testing::write_text(path, text);
  fs::last_write_time(path, when);
}

class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::CatalogFiles().write(dirs.paths().CATALOG); }
  fs::path state_file() const { return dirs.paths().STATE_FILE; }
  void write_state(const Json& state, fs::file_time_type when) { write_at(state_file(), json::compact(state), when); }

  ModelDirs dirs;
  const fs::file_time_type t0 = fs::file_time_type::clock::now() - 1h;
};

TEST_F(AccountTest, MissingStateIsEmptyAndStable) {
  const auto a = State::get();
  EXPECT_EQ(*a, Json({{"records", Json::object()}, {"other", Json::object()}}));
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

  write_state({{"updated_at", "B"}, {"records", Json::object()}}, t0 + 1s);
  const auto b = State::get();
  EXPECT_EQ((*b)["updated_at"], "B");
  EXPECT_NE(State::current().identity, 0u);
  EXPECT_EQ(State::get().get(), b.get());

  // A replace within the file system's time granularity still shows when the size differs.
  write_state({{"updated_at", "CC"}, {"records", Json::object()}}, t0 + 1s);
  EXPECT_EQ(synced_at(), "CC");
  EXPECT_EQ(status()["has_state"], true);

  fs::remove(state_file());
  EXPECT_TRUE(synced_at().is_null());
}

TEST_F(AccountTest, UnparsableStateThrowsUntilRepaired) {
  write_at(state_file(), "{\"records\": {", t0);
  EXPECT_THROW(State::get(), std::exception);
  EXPECT_THROW(memo_key(), std::exception);
  write_state({{"updated_at", "ok"}}, t0 + 1s);
  EXPECT_EQ(synced_at(), "ok");
}

TEST(AccountHelpers, OpsLevelRules) {
  struct Case {
    const char* name;
    Json state;
    int64_t want;
  };
  const Json ops_module = {{"module", {{"0", {{"bid", 0}, {"level", 7}}}}}};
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
  EXPECT_EQ(_ids(state, "mission", "mid"), (std::unordered_set<int64_t>{5, 6}));
  EXPECT_EQ(_ids(state, "active_mission", "mid"), (std::unordered_set<int64_t>{9}));
  EXPECT_TRUE(_ids(state, "research", "rid").empty());
}

TEST_F(AccountTest, ForUserScopesNestAndRestore) {
  write_state({{"updated_at", "file"}}, t0);
  const auto file_state = State::get();
  EXPECT_EQ(user_history(), nullptr);
  EXPECT_EQ(user_gates(), nullptr);

  const auto outer = std::make_shared<const Json>(Json::object());
  const auto gates = std::make_shared<const Json>(Json::array({{{"mission", 1}, {"requires", 2}}}));
  for_user(outer, nullptr, gates, [&] {
    EXPECT_EQ(State::get().get(), outer.get());
    EXPECT_EQ(*user_history(), Json::array());
    EXPECT_EQ(user_gates().get(), gates.get());
    const uint64_t outer_gates = user_gates_identity();
    for_user(Json{{"updated_at", "inner"}}, [&] {
      EXPECT_EQ(synced_at(), "inner");
      EXPECT_EQ(*user_gates(), Json::array());
      EXPECT_NE(user_gates_identity(), outer_gates);
    });
    EXPECT_EQ(State::get().get(), outer.get());
    EXPECT_EQ(user_gates_identity(), outer_gates);
  });
  EXPECT_EQ(State::get().get(), file_state.get());

  EXPECT_THROW(for_user(Json::object(), [&]() -> int { throw std::runtime_error("view failed"); }),
               std::runtime_error);
  EXPECT_EQ(State::get().get(), file_state.get());
  EXPECT_EQ(user_gates(), nullptr);
}

TEST_F(AccountTest, ForUserIsLocalToItsThread) {
  write_state({{"updated_at", "file"}}, t0);
  testing::Latch inside(2), done(2);
  std::thread other([&] {
    for_user(Json{{"updated_at", "other account"}}, [&] {
      inside.arrive_and_wait();
      EXPECT_EQ(synced_at(), "other account");
      done.arrive_and_wait();
    });
  });
  inside.arrive_and_wait();
  EXPECT_EQ(synced_at(), "file");  // while the other thread is inside its block
  EXPECT_EQ(user_history(), nullptr);
  done.arrive_and_wait();
  other.join();
}

// ---- memo_key and the view caches ----

class ViewCacheTest : public AccountTest {
 protected:
  std::shared_ptr<const Json> view() {
    return cache.get(memo_key("view"), [&] {
      ++computes;
      return Json{{"n", computes.load()}, {"synced", synced_at()}};
    });
  }
  ViewCache<Json> cache;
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
  EXPECT_EQ(computes, 2);

  // Each watched file, touched, recomputes once.
  const fs::path watched[] = {dirs.paths().DATA / "user_gates.json", dirs.dashboard("mission_gates.json"),
                              dirs.dashboard("holodeck.json"), dirs.dashboard("storyline_triggers.json")};
  int want = 2;
  for (const auto& file : watched) {
    write_at(file, "[]", t0 + 2s);
    view();
    EXPECT_EQ(computes, ++want) << file;
    view();
    EXPECT_EQ(computes, want) << file;
  }

  reload_catalog();
  view();
  EXPECT_EQ(computes, ++want);

  for_user(Json::object(), [&] { view(); });
  EXPECT_EQ(computes, ++want);
}

TEST_F(ViewCacheTest, ExtrasAreCompared) {
  EXPECT_EQ(memo_key("a", 1, std::optional<int>()), memo_key("a", 1, nullptr));
  EXPECT_NE(memo_key("a", 1), memo_key("a", 2));
  EXPECT_NE(memo_key("a", 1), memo_key("b", 1));
  EXPECT_NE(memo_key(1), memo_key(1.5));
  EXPECT_NE(memo_key("a"), memo_key());
}

TEST_F(ViewCacheTest, ComputeThatFailsStoresNothing) {
  EXPECT_THROW(cache.get(memo_key("view"), []() -> Json { throw std::runtime_error("boom"); }), std::runtime_error);
  view();
  EXPECT_EQ(computes, 1);
}

TEST_F(ViewCacheTest, FiveEntryVariantEmptiesWhenFull) {
  ViewCache<Json> list(5);
  int computed = 0;
  auto get = [&](int offset) { return list.get(memo_key(offset, 3), [&] { return Json(++computed); }); };
  for (int i = 0; i < 5; ++i) get(i);
  for (int i = 0; i < 5; ++i) get(i);
  EXPECT_EQ(computed, 5);
  get(5);  // a sixth combination empties the cache first
  EXPECT_EQ(computed, 6);
  get(5);
  get(0);
  EXPECT_EQ(computed, 7);
}

TEST_F(ViewCacheTest, ConcurrentMissesComputeOnce) {
  constexpr int kThreads = 6;
  std::atomic<int> arrived{0};
  std::vector<std::shared_ptr<const Json>> got(kThreads);
  std::vector<std::thread> threads;
  const MemoKey key = memo_key("view");
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      ++arrived;
      got[i] = cache.get(key, [&] {
        // Hold the compute until every thread has asked.
        testing::wait_until([&] { return arrived == kThreads; });
        ++computes;
        return Json("result");
      });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(computes, 1);
  for (const auto& g : got) EXPECT_EQ(g.get(), got[0].get());
}

TEST_F(ViewCacheTest, SlowComputeDoesNotBlockOtherViews) {
  std::atomic<bool> started{false}, release{false};
  std::thread slow([&] {
    cache.get(memo_key("slow"), [&] {
      started = true;
      testing::wait_until([&] { return release.load(); });
      return Json("slow");
    });
  });
  ASSERT_TRUE(testing::wait_until([&] { return started.load(); }));
  ViewCache<Json> other;
  EXPECT_EQ(*other.get(memo_key("other"), [] { return Json("fast"); }), "fast");
  release = true;
  slow.join();
}

TEST_F(ViewCacheTest, NestedComputeOfTheSameCacheDoesNotDeadlock) {
  ViewCache<Json> list(5);
  const auto outer = list.get(memo_key(1), [&] { return Json(list.get(memo_key(2), [] { return Json(2); })->get<int>() + 1); });
  EXPECT_EQ(*outer, 3);
}

}  // namespace
}  // namespace quenlow::data
