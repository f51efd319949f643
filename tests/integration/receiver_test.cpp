// The real quenlow-receiver program over HTTP, with its own data folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <set>
#include <thread>

#include "lib/modsim.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Starts the real receiver on a folder and port of its own, posts batches to it and compares its
// replies with the log, the state file and its standard output. Each test calls start() first,
// which waits until the server answers and then reads the token that post() sends. The log is the
// source of truth: the rebuild run makes the state from it again, which the tests use after a
// damaged state file and after a kill. Folder, port and child process belong to a single test, so
// tests may damage their files freely.
class ReceiverProgram : public ::testing::Test {
 protected:
  void start() {
    fs::create_directories(tmp_ / "out");
    port_ = testing::free_port();
    child_ = std::make_unique<ChildProcess>(
        testing::bin_dir() / "quenlow-receiver", std::vector<std::string>{},
        std::map<std::string, std::string>{{"HOLLIN_DATA", data().string()},
                                           {"VRK_RECEIVER_PORT", std::to_string(port_)}},
        tmp_ / "out");
    // A 200 on the status page means the server is listening. ASSERT works only in functions
    // returning void, so start() keeps its results in members.
    ASSERT_TRUE(testing::wait_until([&] {
      auto res = client().Get("/");
      return res && res->status == 200;
    }));
    // The test doesn't write this file; the receiver does, so it can be read only once the server
    // is up.
    token_ = read_text(data() / "token.txt");
  }

  fs::path data() const { return tmp_ / "data"; }
  // Empty while there is no log yet, so a test can check that nothing was logged without looking
  // for the file first.
  std::string log() const { return fs::exists(data() / "sync_log.jsonl") ? read_text(data() / "sync_log.jsonl") : ""; }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(20, 0);
    return c;
  }

  httplib::Result post(const std::string& body, httplib::Headers headers = {}) {
    // The token is added only if the caller gave none, which lets a test send an empty or wrong
    // one.
    if (!headers.count("vrk-sync-token")) headers.emplace("vrk-sync-token", token_);
    return client().Post("/", headers, body, "application/json");
  }

  // quenlow-receiver --rebuild on `folder`; gives its standard output.
  std::string run_rebuild(const fs::path& folder, int expected_exit = 0) {
    // One output folder for each rebuilt folder, named after it: "all" writes to "rebuild-all".
    fs::create_directories(tmp_ / ("rebuild-" + folder.filename().string()));
    ChildProcess p(testing::bin_dir() / "quenlow-receiver", {"--rebuild"}, {{"HOLLIN_DATA", folder.string()}},
                   tmp_ / ("rebuild-" + folder.filename().string()));
    // Waiting for the exit first means the output read below is complete.
    EXPECT_EQ(p.wait(), expected_exit) << p.stderr_text();
    return p.stdout_text();
  }

  TempDir tmp_{"quenlow-receiver"};
  int port_ = 0;
  std::string token_;
  // Declared last, so destroyed first: the child process goes before the folder it works in.
  std::unique_ptr<ChildProcess> child_;
};

TEST_F(ReceiverProgram, Protocol) {
  start();
  EXPECT_NE(child_->stdout_text().find("VRK sync receiver on http://127.0.0.1:" + std::to_string(port_) +
                                       "/  (token in " + (data() / "token.txt").string() + ")"),
            std::string::npos);
  // Each case changes one thing about a good request. 67108865 is 64 MiB plus one byte, announced
  // in the header while the body is only "[]", so the refusal rests on the announced length.
  struct Refused {
    const char* name;
    httplib::Headers headers;
    std::string body;
    int status;
    const char* reply;
  } refused[] = {
      {"no token", {{"vrk-sync-token", ""}}, "[]", 401, R"({"error":"bad token"})"},
      {"wrong token", {{"vrk-sync-token", "x" + token_}}, "[]", 401, R"({"error":"bad token"})"},
      {"not json", {}, "[{", 400, R"({"error":"invalid json"})"},
      {"too large", {{"Content-Length", "67108865"}}, "[]", 413, R"({"error":"batch too large"})"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    auto res = post(r.body, r.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status);
    EXPECT_EQ(res->body, r.reply);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  }
  // Goes around post(), which would add the token: here the header is missing altogether, not just
  // empty.
  auto missing = client().Post("/", "[]", "application/json");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 401);
  // None of the refused requests may leave a line in the log.
  EXPECT_EQ(log(), "");

  // An empty body is an empty batch: logged, nothing stored.
  auto empty = post("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->body, R"({"ok":true})");
  EXPECT_NE(log().find(R"("prime": null, "payload": []})"), std::string::npos);
  EXPECT_FALSE(fs::exists(data() / "state.json"));

  // A scalar and a single record are batches of one; the header X-PRIME-SYNC is logged.
  EXPECT_EQ(post("5")->status, 200);
  EXPECT_NE(log().find(R"("payload": 5})"), std::string::npos);
  ASSERT_EQ(post(R"({"type":"resource","rid":3,"amount":9})", {{"X-PRIME-SYNC", "full"}})->status, 200);
  EXPECT_NE(log().find(R"("prime": "full", "payload": {"type": "resource", "rid": 3, "amount": 9}})"),
            std::string::npos);
  ASSERT_EQ(post(R"([{"type":"resource","rid":3,"amount":9},{"type":"officer","oid":1}])")->status, 200);

  // The status is given on any path, not just "/".
  auto got = client().Get("/anything");
  ASSERT_TRUE(got);
  const Json status = json::parse(got->body);
  EXPECT_EQ(status["ok"], true);
  EXPECT_TRUE(status["updated_at"].is_string());
  // The resource record came twice with the same rid, so it counts once.
  EXPECT_EQ(status["counts"], json::parse(R"({"resource":1,"officer":1})"));
  EXPECT_EQ(json::parse(read_text(data() / "state.json"))["updated_at"], status["updated_at"]);

  // The same record again changes nothing, and the stdout line says so.
  ASSERT_EQ(post(R"({"type":"resource","rid":3,"amount":9})")->status, 200);
  // The line may reach the test's copy of the output a little after the HTTP reply, hence the
  // wait.
  ASSERT_TRUE(testing::wait_until([&] { return child_->stdout_text().find("resource=1 (no change)") != std::string::npos; }));
  EXPECT_NE(child_->stdout_text().find("] resource=1, officer=1\n"), std::string::npos);

  // Methods other than GET and POST are answered with 501.
  EXPECT_EQ(client().Head("/")->status, 501);
  EXPECT_EQ(client().Put("/", "[]", "application/json")->status, 501);
  EXPECT_EQ(client().Delete("/")->status, 501);

  // An interrupt must end the program in an orderly way, with exit code 0.
  child_->signal(SIGINT);
  EXPECT_EQ(child_->wait(), 0);
}

// The status a poller reads: without TCP_NODELAY each reply's body waited 40 ms for a delayed ACK.
TEST_F(ReceiverProgram, KeptAliveStatusRepliesGoOutAtOnce) {
  start();
  // Twenty replies held back 40 ms each would take 800 ms, well over the limit of 300.
  EXPECT_LT(testing::keep_alive_round_trips_ms(port_, "/", 20), 300.0);
}

TEST_F(ReceiverProgram, UnreadableStateAndRebuild) {
  start();
  ASSERT_EQ(post(R"([{"type":"resource","rid":1,"amount":5}])")->status, 200);
  // Damages the state under the running receiver, so the next post has nothing readable to merge
  // into.
  write_text(data() / "state.json", "{half a file");
  auto res = post(R"([{"type":"officer","oid":8,"level":2}])");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_NE(json::parse(res->body)["error"].get<std::string>().find("quenlow-receiver --rebuild"), std::string::npos);
  EXPECT_NE(log().find(R"("oid": 8)"), std::string::npos);  // the batch is safe in the log
  EXPECT_EQ(client().Get("/")->status, 500);

  // Two batches: the resource that was accepted and the officer that was answered with 500 but had
  // already been logged. The receiver keeps running meanwhile, and its next status shows the
  // rebuilt state.
  EXPECT_EQ(run_rebuild(data()), "rebuilt state from 2 batches: resource=1, officer=1\n");
  auto status = client().Get("/");
  ASSERT_EQ(status->status, 200);
  EXPECT_EQ(json::parse(status->body)["counts"], json::parse(R"({"resource":1,"officer":1})"));

  // Replaced from outside while running: the next post merges into the replaced state.
  write_text(data() / "state.json",
             R"({"updated_at":"2020-01-01T00:00:00+00:00","records":{"research":{"77":{"type":"research","rid":77}}},"other":{}})");
  ASSERT_EQ(post(R"([{"type":"ship","psid":4}])")->status, 200);
  const Json state = json::parse(read_text(data() / "state.json"));
  // Research 77 from the replaced file is kept and ship 4 added. The earlier resource and officer
  // are gone, which shows that the post merged into the file and not into an older copy in memory.
  EXPECT_EQ(state["records"], json::parse(R"({"research":{"77":{"type":"research","rid":77}},"ship":{"4":{"type":"ship","psid":4}}})"));
}

// Lines of a sync log, without an unfinished last line (cut by the receiver on its next append).
std::vector<std::string> whole_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  // Each line keeps its newline, so lines can be joined again unchanged. For "a\nb\nc" the result
  // is "a\n" and "b\n"; the unfinished "c" is dropped.
  for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) lines.push_back(text.substr(pos, nl - pos + 1));
  return lines;
}

TEST_F(ReceiverProgram, KilledMidStreamKeepsLogAndStateConsistent) {
  start();
  std::mutex mutex;
  std::set<int64_t> answered;  // guarded by mutex
  std::atomic<bool> stop{false};
  std::thread mod([&] {
    tools::ModSim sim({.seed = 11, .battle_ships = 4});
    httplib::Client c("127.0.0.1", port_);
    c.set_keep_alive(true);
    c.set_connection_timeout(1, 0);
    c.set_read_timeout(10, 0);
    for (int64_t n = 0; !stop; ++n) {
      // Batches 0, 10, 20 and so on are big login dumps and the rest small updates, so the kill
      // may fall into a long write or a short one.
      Json batch = n % 10 == 0 ? sim.login_dump(800) : sim.incremental(20);
      // Must be added last: the checks below find a batch's number through the last element of its
      // payload.
      batch.push_back({{"type", "crash_probe"}, {"n", n}});  // marks the batch in the log
      auto res = c.Post("/", {{"vrk-sync-token", token_}}, batch.dump(), "application/json");
      // No reply means the receiver is gone. That batch isn't counted as answered, whether or not
      // it was logged.
      if (!res) break;
      if (res->status == 200) {
        std::lock_guard lock(mutex);
        answered.insert(n);
      }
    }
  });
  // Posting goes on while this waits and after it, so the kill lands at an arbitrary point of some
  // batch.
  ASSERT_TRUE(testing::wait_until([&] {
    std::lock_guard lock(mutex);
    return answered.size() >= 25;
  }));
  // SIGKILL can't be caught, so the receiver gets no chance to finish its writes. After the wait
  // nothing changes the files any more.
  child_->signal(SIGKILL);
  child_->wait();
  stop = true;
  // Once the thread has ended, the set of answered batches can be read without the mutex.
  mod.join();

  const auto lines = whole_lines(read_text(data() / "sync_log.jsonl"));
  std::set<int64_t> logged;
  for (const auto& l : lines) logged.insert(json::parse(l)["payload"].back()["n"].get<int64_t>());
  // Checked in one direction only: a batch may be logged without having been answered, but never
  // the other way round.
  for (int64_t n : answered) EXPECT_TRUE(logged.count(n)) << "batch " << n << " was answered but not logged";

  const Json state = json::parse(read_text(data() / "state.json"));
  // Writes the first `count` log lines to a new folder, runs the rebuild there and gives the
  // resulting state.
  auto rebuilt_from = [&](size_t count, const std::string& name) {
    const fs::path copy = tmp_ / name;
    fs::create_directories(copy);
    std::string text;
    for (size_t i = 0; i < count; ++i) text += lines[i];
    write_text(copy / "sync_log.jsonl", text);
    run_rebuild(copy);
    return json::parse(read_text(copy / "state.json"));
  };
  // Compares the whole state, not just its record counts.
  if (rebuilt_from(lines.size(), "all") != state) {
    // Killed between the log append and the state write: that batch was never answered, and the
    // state is the rebuild of everything before it.
    const int64_t last = json::parse(lines.back())["payload"].back()["n"].get<int64_t>();
    EXPECT_FALSE(answered.count(last));
    // With 30 whole lines, the rebuild from the first 29 must equal the state on disk; a state
    // lagging by more than one batch fails.
    EXPECT_EQ(rebuilt_from(lines.size() - 1, "all-but-last"), state);
  }
}

}  // namespace
}  // namespace quenlow
