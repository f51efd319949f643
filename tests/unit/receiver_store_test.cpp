/*
 * Drives ingest(), rebuild() and current_state() against real files in a temporary data directory.
 * A batch is first appended to the log, then merged into the state held in memory, and the state
 * file is written through state.tmp only if something changed. The tests pin that order by making
 * single steps fail and looking at what the files and memory still hold. rebuild() goes the other
 * way and replays the rotated logs and the live one into a new state. The state in memory outlives
 * a test, so the fixture clears it on both sides.
 */
#include <gtest/gtest.h>

#include "receiver/state_store.h"
#include "support/test_support.h"
#include "util/files.h"

namespace quenlow::receiver {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class ReceiverStore : public ::testing::Test {
 protected:
  // The body runs after data_ has switched the paths, so nothing loaded from an earlier directory
  // is left when the test starts.
  ReceiverStore() : data_(tmp_.path()) { reset_memory(); }
  // Runs before the members are destroyed, while the directory still exists.
  ~ReceiverStore() override { reset_memory(); }

  fs::path file(const std::string& name) const { return tmp_ / name; }
  const paths::Paths& paths() const { return data_.paths(); }

  // Must be declared before data_, which is built from its path and has to be destroyed first.
  testing::TempDir tmp_;
  testing::ScopedDataDir data_;
};

TEST_F(ReceiverStore, ByteExactStateAndLogLine) {
  const Json payload = json::parse(
      R"([{"type":"profile","name":"Kommandør Ærin","level":30},
          {"type":"resource","rid":5,"amount":12},
          {"type":"battlelog","id":1,"journal":{"initiator_fleet_data":{"deployed_fleet":{"s":1},"hp":3}}}])");
  Json slimmed = payload;
  // The battle is slimmed before it is ingested, as the log expects: the log line shows the short
  // battle without a _slim mark, and the state file shows it with one.
  slim_battle(slimmed[2]);
  const auto r = ingest(slimmed, "/sync?x=1", Json("1"), "2026-12-15T11:22:05.123456+00:00");
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.counts, (Counts{{"profile", 1}, {"resource", 1}, {"battlelog", 1}}));

  EXPECT_EQ(read_text(paths().STATE_FILE),
            R"({"updated_at":"2026-12-15T11:22:05.123456+00:00","records":{"resource":{"5":{"type":"resource","rid":5,"amount":12}}},)"
            R"("other":{"profile":{"type":"profile","name":"Kommand\u00f8r \u00c6rin","level":30},)"
            R"("battlelog":[{"type":"battlelog","id":1,"journal":{"initiator_fleet_data":{"hp":3}},"_slim":1}]}})");
  // The log has a space after each comma and colon. The final newline needs an ordinary literal,
  // since a raw string would hold a backslash and an n.
  EXPECT_EQ(read_text(paths().SYNC_LOG),
            R"({"received_at": "2026-12-15T11:22:05.123456+00:00", "path": "/sync?x=1", "prime": "1", "payload": )"
            R"([{"type": "profile", "name": "Kommand\u00f8r \u00c6rin", "level": 30}, {"type": "resource", "rid": 5, "amount": 12}, )"
            R"({"type": "battlelog", "id": 1, "journal": {"initiator_fleet_data": {"hp": 3}}}]})"
            "\n");
  EXPECT_FALSE(fs::exists(file("state.tmp")));

  // The same keyed records again change nothing: logged, but state.json is not rewritten.
  const auto before = fs::last_write_time(paths().STATE_FILE);
  // A single object is accepted as a batch of one record.
  const auto again = ingest(json::parse(R"({"type":"resource","rid":5,"amount":12})"), "/", nullptr,
                            "2026-12-15T11:22:06+00:00");
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(fs::last_write_time(paths().STATE_FILE), before);
  // Still the time of the last change, not the :06 of the batch that changed nothing.
  EXPECT_EQ(status()["updated_at"], "2026-12-15T11:22:05.123456+00:00");
  // Counts what is stored under "records", so profile and battlelog, which live under "other",
  // don't appear.
  EXPECT_EQ(status()["counts"], json::parse(R"({"resource":1})"));
}

TEST_F(ReceiverStore, RotationAtTheLimit) {
  const fs::path live = paths().SYNC_LOG;
  write_text(live, "");
  // Sets the size directly instead of writing that much text.
  platform::resize_file(live, LOG_MAX_BYTES);
  rotate_log();
  EXPECT_EQ(fs::file_size(live), LOG_MAX_BYTES);  // exactly the limit: not rotated
  EXPECT_FALSE(fs::exists(file("sync_log.1.jsonl")));

  write_text(file("sync_log.1.jsonl"), "one\n");
  write_text(file("sync_log.2.jsonl"), "two\n");
  write_text(file("sync_log.3.jsonl"), "three\n");
  platform::resize_file(live, LOG_MAX_BYTES + 1);
  // Rotation happens before the append: the full log moves aside whole, and the new live log holds
  // only this line. An empty batch is logged too.
  ingest(Json::array(), "/", nullptr, "2026-12-15T11:22:05+00:00");
  // The old live log is recognised by its size, one byte over the limit.
  EXPECT_EQ(fs::file_size(file("sync_log.1.jsonl")), LOG_MAX_BYTES + 1);
  EXPECT_EQ(read_text(file("sync_log.2.jsonl")), "one\n");
  EXPECT_EQ(read_text(file("sync_log.3.jsonl")), "two\n");  // the oldest rotation is overwritten
  EXPECT_EQ(read_text(live), R"({"received_at": "2026-12-15T11:22:05+00:00", "path": "/", "prime": null, "payload": []})"
                             "\n");
  EXPECT_FALSE(fs::exists(paths().STATE_FILE));  // an empty batch changes nothing
}

// Spells a log line exactly as ingest() writes it, spaces included, so it serves both as input and
// as expected text. The payload is pasted in as it stands.
std::string line(const std::string& at, const std::string& payload) {
  return R"({"received_at": ")" + at + R"(", "path": "/", "prime": null, "payload": )" + payload + "}\n";
}

TEST_F(ReceiverStore, RebuildReadsOldestFirst) {
  // Higher numbers are older, so the replay order is 3, 1, live, and the absent number 2 is passed
  // over. The amount goes from 1 to 2; reading the files in another order could end on 1.
  write_text(file("sync_log.3.jsonl"), line("t1", R"([{"type":"resource","rid":1,"amount":1}])"));
  write_text(file("sync_log.1.jsonl"),
             line("t2", R"([{"type":"resource","rid":1,"amount":2},{"type":"job","uuid":"j"}])") + "\n  \n" +
                 line("t3", R"({"type":"officer","oid":4})"));
  write_text(paths().SYNC_LOG, line("t4", R"([{"type":"completed_job","uuid":"j"},{"type":"resource","rid":1,"amount":2}])"));
  // Four batches, because the line of blanks isn't counted. Job j arrives with t2 and leaves with
  // t4, and its emptied type is still listed as job=0.
  EXPECT_EQ(rebuild(), "rebuilt state from 4 batches: resource=1, job=0, officer=1");
  const Json state = json::parse(read_text(paths().STATE_FILE));
  EXPECT_EQ(state["updated_at"], "t4");  // the last batch, though it changed nothing
  EXPECT_EQ(state["records"]["resource"]["1"]["amount"], 2);
  EXPECT_EQ(state["records"]["officer"].size(), 1u);
  EXPECT_EQ(current_state(), state);
}

TEST_F(ReceiverStore, RebuildStopsAtBrokenLineBeforeWriting) {
  write_text(paths().STATE_FILE, R"({"updated_at":null,"records":{},"other":{"kept":1}})");
  // A good line stands before the broken one, so a rebuild that saved as it went would already
  // have replaced the state file.
  write_text(paths().SYNC_LOG, line("t1", "[]") + "{not json\n" + line("t2", "[]"));
  EXPECT_THROW(rebuild(), std::runtime_error);
  EXPECT_EQ(read_text(paths().STATE_FILE), R"({"updated_at":null,"records":{},"other":{"kept":1}})");
}

TEST_F(ReceiverStore, LoadAndReload) {
  std::lock_guard lock(state_mutex());
  EXPECT_EQ(current_state(), empty_state());  // absent file: the empty state
  EXPECT_FALSE(fs::exists(paths().STATE_FILE));

  // Written by an older version: battles unmarked, members in another order.
  write_text(paths().STATE_FILE,
             R"({"other":{"battlelog":[{"id":1,"journal":{"target_fleet_data":{"deployed_fleets":[1],"k":1}}}]},"updated_at":"t","records":{}})");
  // Loading puts the members into the usual order and slims and marks the stored battle.
  EXPECT_EQ(json::compact(current_state()),
            R"({"updated_at":"t","records":{},"other":{"battlelog":[{"id":1,"journal":{"target_fleet_data":{"k":1}},"_slim":1}]}})");

  // Replaced from outside: re-read on the next use.
  write_text(paths().STATE_FILE, R"({"updated_at":"u","records":{"resource":{"1":{"rid":1}}},"other":{}})");
  EXPECT_EQ(current_state()["updated_at"], "u");

  write_text(paths().STATE_FILE, "{broken");
  EXPECT_THROW(current_state(), StateUnreadable);
  // Valid JSON that isn't an object is refused just like broken text.
  write_text(paths().STATE_FILE, "[]");
  EXPECT_THROW(current_state(), StateUnreadable);
  fs::remove(paths().STATE_FILE);
  // An absent file means an empty state, even straight after a failed read, so the error doesn't
  // stick.
  EXPECT_EQ(current_state(), empty_state());
}

TEST_F(ReceiverStore, UnreadableStateKeepsTheBatchInTheLog) {
  write_text(paths().STATE_FILE, "{broken");
  EXPECT_THROW(ingest(json::parse(R"([{"type":"resource","rid":1}])"), "/", nullptr, "t1"), StateUnreadable);
  // The log is written before the state is loaded, so a later rebuild() can still use this batch.
  EXPECT_NE(read_text(paths().SYNC_LOG).find(R"("rid": 1)"), std::string::npos);
  EXPECT_EQ(read_text(paths().STATE_FILE), "{broken");
}

TEST_F(ReceiverStore, FailedWritesLeaveNothingHalfDone) {
  ingest(json::parse(R"([{"type":"resource","rid":1,"amount":1}])"), "/", nullptr, "t1");
  const std::string state = read_text(paths().STATE_FILE);

  // The temporary file can't be written: the old state.json stays whole.
  fs::create_directory(file("state.tmp"));
  // A directory now has the temporary file's name, so it can't be opened for writing. The batch
  // has been logged and merged by then.
  EXPECT_THROW(ingest(json::parse(R"([{"type":"resource","rid":1,"amount":2}])"), "/", nullptr, "t2"),
               std::exception);
  EXPECT_EQ(read_text(paths().STATE_FILE), state);
  fs::remove(file("state.tmp"));
  // The batch that failed to save is still in memory and reaches the file with the next change.
  ingest(json::parse(R"([{"type":"resource","rid":2,"amount":1}])"), "/", nullptr, "t3");
  // The amount 2 came with t2, whose save failed; the t3 batch names only resource 2.
  EXPECT_EQ(json::parse(read_text(paths().STATE_FILE))["records"]["resource"]["1"]["amount"], 2);

  // The log can't be written: nothing is merged.
  const std::string log = read_text(paths().SYNC_LOG);
  fs::rename(paths().SYNC_LOG, file("moved.jsonl"));
  fs::create_directory(paths().SYNC_LOG);
  EXPECT_THROW(ingest(json::parse(R"([{"type":"resource","rid":3}])"), "/", nullptr, "t4"), std::exception);
  // Resources 1 and 2 only: resource 3 never reached memory because its log line failed first.
  EXPECT_EQ(status()["counts"]["resource"], 2);
}

TEST_F(ReceiverStore, TornLastLineIsCutBeforeAppending) {
  const std::string whole = line("t1", "[]");
  write_text(paths().SYNC_LOG, whole + R"({"received_at": "t2", "payl)");
  ingest(Json::array(), "/", nullptr, "t3");
  // Without the cut, t3 would be joined to the fragment and form one unreadable line, at which
  // rebuild() throws.
  EXPECT_EQ(read_text(paths().SYNC_LOG), whole + line("t3", "[]"));
}

}  // namespace
}  // namespace quenlow::receiver
