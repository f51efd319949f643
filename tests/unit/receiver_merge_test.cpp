/*
 * Feeds small batches of JSON records to merge() and compares the resulting state, the set of
 * changed types and the per-type counts with literals. Records whose key fields are present land
 * under "records" by type and key; the others go under "other", as one object or as a list. The
 * same state is also merged through a second form that takes a MergeTrace and a KeyIndex, and both
 * forms must agree. StateText then turns the state and the latest trace into text, which must
 * equal a full compact dump after each merge. State, index and text therefore live together across
 * batches, while a trace belongs to one merge.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/modsim.h"
#include "receiver/merge.h"
#include "receiver/state_text.h"

namespace quenlow::receiver {
namespace {

// Each call parses afresh, so two uses of the same literal give separate values and one merge
// can't disturb the input of the next.
Json J(const char* text) { return json::parse(text); }

// Everything else, updated_at included, stays as empty_state() made it, which lets the table test
// demand a null updated_at after merging.
Json state_with(const char* records, const char* other) {
  Json s = empty_state();
  s["records"] = J(records);
  s["other"] = J(other);
  return s;
}

// One row of the table: the stored state, a batch, and what must come out. changed and counts are
// separate because they can disagree: an equal record is counted but changes nothing, and an
// unchanged mission that ends an active one counts as mission but reports active_mission.
struct MergeCase {
  const char* name;
  const char* records_before;
  const char* other_before;
  const char* batch;
  const char* records_after;
  const char* other_after;
  // Names the stored types that were altered, not the types in the batch: removing a job through
  // completed_job reports "job".
  std::set<std::string> changed;
  // Counts object records under their own type even when they have no effect, such as an
  // expired_buff for an absent buff.
  Counts counts;
};

TEST(ReceiverMerge, RecordClasses) {
  // Two key fields are joined with a colon, so oid 9 and tid "x" are stored under "9:x". Records
  // take effect in batch order: active_mission 5 followed by mission 5 leaves an empty
  // active_mission object, while the reverse order keeps both. A removal also leaves the type's
  // object in place, so the expected text must show the empty braces.
  const MergeCase cases[] = {
      {"keyed new", "{}", "{}", R"([{"type":"resource","rid":7,"amount":1}])",
       R"({"resource":{"7":{"type":"resource","rid":7,"amount":1}}})", "{}", {"resource"}, {{"resource", 1}}},
      {"keyed equal (members in another order)", R"({"resource":{"7":{"type":"resource","rid":7,"amount":1}}})", "{}",
       R"([{"amount":1,"rid":7,"type":"resource"}])", R"({"resource":{"7":{"type":"resource","rid":7,"amount":1}}})",
       "{}", {}, {{"resource", 1}}},
      {"keyed unequal replaces whole", R"({"officer":{"9":{"type":"officer","oid":9,"level":3,"rank":1}}})", "{}",
       R"([{"type":"officer","oid":9,"level":4}])", R"({"officer":{"9":{"type":"officer","oid":9,"level":4}}})", "{}",
       {"officer"}, {{"officer", 1}}},
      {"two key fields", "{}", "{}", R"([{"type":"trait","oid":9,"tid":"x"},{"type":"inventory","item_type":2,"refid":5}])",
       R"({"trait":{"9:x":{"type":"trait","oid":9,"tid":"x"}},"inventory":{"2:5":{"type":"inventory","item_type":2,"refid":5}}})",
       "{}", {"trait", "inventory"}, {{"trait", 1}, {"inventory", 1}}},
      {"no key: missing and null fields go to other", "{}", R"({"trait":[{"type":"trait","oid":1}]})",
       R"([{"type":"trait","oid":9},{"type":"ship","psid":null}])", "{}",
       R"({"trait":[{"type":"trait","oid":1},{"type":"trait","oid":9}],"ship":[{"type":"ship","psid":null}]})",
       {"trait", "ship"}, {{"trait", 1}, {"ship", 1}}},
      {"mission completes active", "{}", "{}", R"([{"type":"active_mission","mid":5},{"type":"mission","mid":5}])",
       R"({"active_mission":{},"mission":{"5":{"type":"mission","mid":5}}})", "{}", {"active_mission", "mission"},
       {{"active_mission", 1}, {"mission", 1}}},
      {"active after mission stays in both", "{}", "{}", R"([{"type":"mission","mid":5},{"type":"active_mission","mid":5}])",
       R"({"mission":{"5":{"type":"mission","mid":5}},"active_mission":{"5":{"type":"active_mission","mid":5}}})", "{}",
       {"active_mission", "mission"}, {{"mission", 1}, {"active_mission", 1}}},
      {"unchanged mission still ends the active one", R"({"mission":{"5":{"type":"mission","mid":5}},"active_mission":{"5":{"mid":5}}})",
       "{}", R"([{"type":"mission","mid":5}])", R"({"mission":{"5":{"type":"mission","mid":5}},"active_mission":{}})", "{}",
       {"active_mission"}, {{"mission", 1}}},
      {"mission without active object creates none", "{}", "{}", R"([{"type":"mission","mid":5}])",
       R"({"mission":{"5":{"type":"mission","mid":5}}})", "{}", {"mission"}, {{"mission", 1}}},
      {"removal of a stored record", R"({"job":{"u1":{"uuid":"u1"},"u2":{"uuid":"u2"}}})", "{}",
       R"([{"type":"completed_job","uuid":"u1"}])", R"({"job":{"u2":{"uuid":"u2"}}})", "{}", {"job"},
       {{"completed_job", 1}}},
      {"removal of an absent record", R"({"buff":{"3":{"bid":3}}})", "{}",
       R"([{"type":"expired_buff","bid":4},{"type":"completed_job","uuid":"nope"}])", R"({"buff":{"3":{"bid":3}}})", "{}",
       {}, {{"expired_buff", 1}, {"completed_job", 1}}},
      {"singleton equal", "{}", R"({"profile":{"type":"profile","level":20}})", R"([{"type":"profile","level":20}])",
       "{}", R"({"profile":{"type":"profile","level":20}})", {}, {{"profile", 1}}},
      {"singleton different", "{}", R"({"profile":{"type":"profile","level":20,"name":"a"}})",
       R"([{"type":"profile","level":21}])", "{}", R"({"profile":{"type":"profile","level":21}})", {"profile"},
       {{"profile", 1}}},
      {"battle slimmed and marked", "{}", "{}",
       R"([{"type":"battlelog","id":1,"journal":{"initiator_fleet_data":{"a":1,"deployed_fleets":{},"deployed_fleet":{}},"target_fleet_data":{"deployed_fleet":[1]},"rounds":[1]}}])",
       "{}",
       R"({"battlelog":[{"type":"battlelog","id":1,"journal":{"initiator_fleet_data":{"a":1},"target_fleet_data":{},"rounds":[1]},"_slim":1}]})",
       {"battlelog"}, {{"battlelog", 1}}},
      {"unclassified and missing type", "{}", "{}", R"([{"type":"collected_away_assignment","aid":1},{"x":1}])", "{}",
       R"({"collected_away_assignment":[{"type":"collected_away_assignment","aid":1}],"unknown":[{"x":1}]})",
       {"collected_away_assignment", "unknown"}, {{"collected_away_assignment", 1}, {"unknown", 1}}},
      {"non-objects skipped and not counted", "{}", "{}", R"([1,"resource",null,[{"type":"resource","rid":1}]])", "{}",
       "{}", {}, {}},
      {"counts per type over a mixed batch", "{}", "{}",
       R"([{"type":"resource","rid":1},{"type":"resource","rid":1},{"type":"buff","bid":2},{"type":"resource","rid":2}])",
       R"({"resource":{"1":{"type":"resource","rid":1},"2":{"type":"resource","rid":2}},"buff":{"2":{"type":"buff","bid":2}}})",
       "{}", {"resource", "buff"}, {{"resource", 3}, {"buff", 1}}},
  };
  for (const auto& c : cases) {
    // Puts the row's name into each failure message, since all rows share the same checks.
    SCOPED_TRACE(c.name);
    Json state = state_with(c.records_before, c.other_before);
    std::set<std::string> changed;
    // merge() edits the state in place and returns only the counts; the changed types come back
    // through the pointer.
    const Counts counts = merge(state, J(c.batch), &changed);
    EXPECT_EQ(state["records"], J(c.records_after));
    EXPECT_EQ(state["other"], J(c.other_after));
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(counts, c.counts);
    // merging never stamps the time in these rows; whoever calls merge() sets updated_at
    // afterwards.
    EXPECT_TRUE(state["updated_at"].is_null());

    // The indexed, traced form used by the live receiver gives the same state.
    Json again = state_with(c.records_before, c.other_before);
    MergeTrace trace;
    // The index starts empty although the state may already hold records, so the merge must still
    // find those: in "keyed equal", resource 7 was stored before the index existed.
    KeyIndex index;
    EXPECT_EQ(merge(again, J(c.batch), trace, &index), c.counts);
    // Comparing with the first result covers the whole state, not just the two members checked
    // above.
    EXPECT_EQ(again, state);
    EXPECT_EQ(trace.changed, c.changed);
  }
}

TEST(ReceiverMerge, AppendedListsKeepTheLatest) {
  Json state = empty_state();
  Json batch = Json::array();
  // Ids run from 0 to 200, one more than the cap of 200 for each type, so exactly id 0 has to go.
  for (int i = 0; i < 201; ++i) {
    batch.push_back({{"type", "battlelog"}, {"id", i}, {"journal", {{"target_fleet_data", {{"deployed_fleets", {1, 2}}}}}}});
    // A second appended type shows that the cap isn't special to battles, while slimming and its
    // mark are.
    batch.push_back({{"type", "event_score"}, {"id", i}});
  }
  merge(state, batch);
  // This refers into state, as does the event_score list below. Both are read before the next
  // merge, which adds to the same parent object.
  const Json& battles = state["other"]["battlelog"];
  // An assertion that stops the test, because front() and back() below need a filled list.
  ASSERT_EQ(battles.size(), MAX_APPEND);
  EXPECT_EQ(battles.front()["id"], 1);  // the oldest was dropped
  EXPECT_EQ(battles.back()["id"], 200);
  for (const Json& b : battles) {
    EXPECT_EQ(b["_slim"], 1);
    EXPECT_FALSE(b["journal"]["target_fleet_data"].contains("deployed_fleets"));
  }
  const Json& other = state["other"]["event_score"];
  ASSERT_EQ(other.size(), 200u);
  EXPECT_EQ(other.front()["id"], 1);
  EXPECT_FALSE(other.front().contains("_slim"));

  // Records of a keyed type without a key are never capped.
  Json keyless = Json::array();
  // Officers are keyed by oid, which these lack, so they go to the list under "other". 250 is well
  // past 200, so a cap applied by mistake would show.
  for (int i = 0; i < 250; ++i) keyless.push_back({{"type", "officer"}, {"level", i}});
  merge(state, keyless);
  EXPECT_EQ(state["other"]["officer"].size(), 250u);
}

// The _slim mark tells which stored battles are already converted. Battle 1 has no mark and battle
// 2 has a mark of 0; neither counts as converted, so both lose their fleet members and end with a
// mark of 1.
TEST(ReceiverMerge, OldUnslimmedBattlesConvertedOnAppend) {
  Json state = state_with("{}", R"({"battlelog":[
      {"id":1,"journal":{"initiator_fleet_data":{"deployed_fleet":{"big":1},"keep":1}}},
      {"id":2,"_slim":0,"journal":{"target_fleet_data":{"deployed_fleets":[]}}}]})");
  // The batch names only battle 3, yet the append converts its stored neighbours as well. Battle 3
  // has no journal to slim and is marked all the same.
  merge(state, J(R"([{"type":"battlelog","id":3}])"));
  EXPECT_EQ(state["other"]["battlelog"], J(R"([
      {"id":1,"journal":{"initiator_fleet_data":{"keep":1}},"_slim":1},
      {"id":2,"_slim":1,"journal":{"target_fleet_data":{}}},
      {"type":"battlelog","id":3,"_slim":1}])"));
}

// A string field is used as it is, and other values by their JSON text: 1.5 gives "1.5", and an
// object keeps its member order, b before a. The largest unsigned 64-bit number must come through
// digit for digit, which a detour through a double or a signed integer would break.
TEST(ReceiverMerge, KeyOf) {
  struct Case {
    const char* record;
    // The order matters: oid then tid gives "9:4", and swapping them would give a different key
    // for the same record.
    std::vector<std::string> fields;
    // nullopt means that a field is missing or null, which sends a record to "other". An empty
    // string is a real key and must not be confused with it.
    std::optional<std::string> key;
  } cases[] = {
      {R"({"rid":12})", {"rid"}, "12"},
      {R"({"rid":-3})", {"rid"}, "-3"},
      {R"({"rid":18446744073709551615})", {"rid"}, "18446744073709551615"},
      {R"({"uuid":"a-b"})", {"uuid"}, "a-b"},
      {R"({"oid":9,"tid":4})", {"oid", "tid"}, "9:4"},
      {R"({"item_type":"x","refid":0})", {"item_type", "refid"}, "x:0"},
      {R"({"rid":1.5})", {"rid"}, "1.5"},
      {R"({"rid":true})", {"rid"}, "true"},
      {R"({"rid":{"b":1,"a":2}})", {"rid"}, R"({"b":1,"a":2})"},
      {R"({"rid":""})", {"rid"}, ""},
      {R"({"oid":9})", {"oid", "tid"}, std::nullopt},
      {R"({"oid":9,"tid":null})", {"oid", "tid"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(key_of(J(c.record), c.fields), c.key);
  }
  EXPECT_EQ(type_of(J(R"({"type":"ship"})")), "ship");
  // A null type is treated like a missing one, which the merge table files under "unknown"; a
  // number is turned into its text instead.
  EXPECT_EQ(type_of(J(R"({"type":null})")), "unknown");
  EXPECT_EQ(type_of(J(R"({"type":5})")), "5");
}

// Slimming must tolerate any shape of record: a journal that is text, fleet data that is an array,
// or no journal at all comes back unchanged.
TEST(ReceiverMerge, SlimBattle) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {R"({"journal":{"initiator_fleet_data":{"deployed_fleets":1,"deployed_fleet":2,"x":3},"target_fleet_data":{"deployed_fleet":2}}})",
       R"({"journal":{"initiator_fleet_data":{"x":3},"target_fleet_data":{}}})"},
      // Only the two fleet-data objects are touched.
      {R"({"deployed_fleets":1,"journal":{"other":{"deployed_fleets":1}}})", R"({"deployed_fleets":1,"journal":{"other":{"deployed_fleets":1}}})"},
      {R"({"journal":"text"})", R"({"journal":"text"})"},
      {R"({"journal":{"initiator_fleet_data":[1]}})", R"({"journal":{"initiator_fleet_data":[1]}})"},
      {R"({"id":1})", R"({"id":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // The expected texts carry no _slim mark: the mark is added by merge(), not by slimming
    // itself.
    EXPECT_EQ(slim_battle(J(c.before), nullptr), J(c.after));
  }
}

// The piecewise state text of the indexed, moving merge must stay byte-for-byte the compact dump of
// a plainly merged state (copies, linear look-ups) through every kind of change, re-logins included.
TEST(ReceiverMerge, StateTextMatchesCompactDump) {
  tools::ModSim sim({.seed = 7, .battle_ships = 2});
  Json state = empty_state();
  Json plain = empty_state();
  // The text and the index are carried through the whole test, because each build reuses pieces of
  // the one before. Both have to follow the same state from its empty start.
  StateText text;
  KeyIndex index;
  // No merge has happened yet, so there is no trace to pass.
  EXPECT_EQ(text.build(state, nullptr), json::compact(state));
  Json login = sim.login_dump(200);
  // The plain state must be merged first, because the second merge moves the records out of login.
  merge(plain, login);
  MergeTrace first;
  merge(state, std::move(login), first, &index);
  EXPECT_EQ(text.build(state, &first), json::compact(plain));
  for (int i = 0; i < 40; ++i) {
    MergeTrace trace;
    // Rounds 9, 19, 29 and 39 repeat a full login over existing state; the others are small steps.
    Json batch = i % 10 == 9 ? sim.login_dump(200) : sim.incremental(15);
    if (i % 13 == 0) {
      // Happens in rounds 0, 13, 26 and 39. By round 26 that is 270 battles against a cap of 200,
      // so old ones are dropped from the front and the kept pieces shift.
      for (int b = 0; b < 90; ++b) batch.push_back(sim.battlelog());  // run the battle list past its cap
    }
    // Copies from batch, so it has to come before the line that moves it away.
    merge(plain, batch);
    merge(state, std::move(batch), trace, &index);
    const std::string at = fmt::format("2026-01-01T00:00:{:02}+00:00", i % 60);
    // Set after the merge, so the trace can't mention it; build() must pick up the new time by
    // itself.
    state["updated_at"] = at;
    plain["updated_at"] = at;
    // Stops at the first mismatch: later texts are built from this one, and their failures would
    // say nothing new.
    ASSERT_EQ(text.build(state, &trace), json::compact(plain)) << "batch " << i;
  }
}

// Jobs are stored by uuid, so a second call with the same uuid and another level makes a change to
// the same record.
Json job(const char* uuid, int level) { return Json{{"type", "job"}, {"uuid", uuid}, {"level", level}}; }

// The piecewise state text after each batch is the compact dump of the merged state.
void expect_text_follows(const std::vector<Json>& batches) {
  Json state = empty_state();
  StateText text;
  KeyIndex index;
  text.build(state, nullptr);
  for (size_t i = 0; i < batches.size(); ++i) {
    // A fresh trace each round, so that it describes this batch alone.
    MergeTrace trace;
    merge(state, batches[i], trace, &index);
    // Ends only this helper, not the calling test, so callers do nothing after it.
    ASSERT_EQ(text.build(state, &trace), json::compact(state)) << "batch " << i;
  }
}

// Deleting records shifts the ones after them; a batch that deletes and appends in one go must not
// leave a piece in the wrong place.
TEST(ReceiverMerge, StateTextFollowsDeletionsAndAppendsInOneBatch) {
  const auto done = [](const char* uuid) { return Json{{"type", "completed_job"}, {"uuid", uuid}}; };
  // The stored jobs go from a b c d to a b c e, then b c e f, then b alone, then g alone. In the
  // last batch g is added behind b, moves to the front when b goes, and is changed once more, all
  // within one trace.
  const std::vector<Json> batches = {
      Json::array({job("a", 1), job("b", 1), job("c", 1), job("d", 1)}),
      Json::array({done("d"), job("e", 1)}),               // the last one goes, a new one takes its place
      Json::array({done("a"), job("f", 1), job("b", 2)}),  // the first goes, one appended, one changed
      Json::array({done("c"), done("e"), done("f")}),      // only deletions
      Json::array({job("g", 1), done("b"), job("g", 3)}),
  };
  expect_text_follows(batches);
}

// Records changed in place are written again between runs of the previous text: at either end,
// next to each other, twice in one batch, and together with appended ones.
TEST(ReceiverMerge, StateTextRewritesChangedRecordsBetweenKeptOnes) {
  // Job d is never touched again, so it stays a kept piece among rewritten ones. The fourth batch
  // writes c twice and only level 30 may remain, one digit longer than before, which moves all
  // that follows. Later batches name c before b and e before a, so changes arrive against the
  // stored order.
  const std::vector<Json> batches = {
      Json::array({job("a", 1), job("b", 1), job("c", 1), job("d", 1), job("e", 1)}),
      Json::array({job("a", 2)}),
      Json::array({job("e", 2)}),
      Json::array({job("c", 2), job("c", 30)}),
      Json::array({job("c", 4), job("b", 2), job("h", 1)}),
      Json::array({job("e", 3), job("a", 3), job("i", 1), job("j", 1)}),
      Json::array({job("j", 2), job("k", 1)}),
  };
  expect_text_follows(batches);
}

TEST(ReceiverMerge, RenderCounts) {
  // The counts keep the order given: resource stays ahead of officer, which sorting by name would
  // turn round.
  EXPECT_EQ(render_counts({{"resource", 3}, {"officer", 2}}), "resource=3, officer=2");
  EXPECT_EQ(render_counts({}), "no records");
}

}  // namespace
}  // namespace quenlow::receiver
