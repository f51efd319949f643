// The sync receiver: raw bytes of one connection (one or more requests) through httplib into the
// receiver's handlers (token check, body, batch shapes, log and merge). Afterwards:
//   - every batch answered as stored is in the sync log, and nothing reached the log unless the
//     right token was sent;
//   - every log line is JSON, and state.json parses as a state object;
//   - state.json holds the same records as a rebuild from the sync log.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "fuzz/http_stream.h"
#include "receiver/merge.h"
#include "receiver/receiver.h"
#include "receiver/state_store.h"
#include "util/json.h"

using namespace quenlow;

namespace {

constexpr const char* kToken = "fuzz-token-7f3a";

fuzz::StreamServer& server() {
  static fuzz::StreamServer* s = [] {
    fuzz::use_scratch_paths();
    spdlog::set_level(spdlog::level::off);
    // The receiver prints a line per accepted batch; thousands a second would drown the fuzzer's own.
    if (!std::freopen("/dev/null", "w", stdout)) fuzz::fail("can't silence stdout");
    receiver::set_token(kToken);
    auto* srv = new fuzz::StreamServer();
    receiver::mount(*srv);
    return srv;
  }();
  return *s;
}

Json state_on_disk(const paths::Paths& p, std::string_view when) {
  const auto text = fuzz::read_file(p.STATE_FILE);
  if (!text) return receiver::empty_state();
  Json state = json::try_parse(*text);
  FUZZ_CHECK(!state.is_discarded() && state.is_object(), "state.json is not a JSON object {}", when);
  FUZZ_CHECK(state.contains("records") && state["records"].is_object(), "state.json has no records object {}",
             when);
  FUZZ_CHECK(state.contains("other") && state["other"].is_object(), "state.json has no other object {}",
             when);
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& srv = server();
  const auto& p = paths::get();
  fuzz::clear_folder(p.DATA);
  receiver::reset_memory();

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string replies = srv.serve(bytes);
  if (std::getenv("FUZZ_SHOW_REPLIES")) std::fprintf(stderr, "%s\n----\n", replies.substr(0, 600).c_str());
  size_t accepted = 0;
  for (size_t at = replies.find("{\"ok\":true}"); at != std::string::npos;
       at = replies.find("{\"ok\":true}", at + 1))
    ++accepted;

  const auto log = fuzz::read_file(p.SYNC_LOG);
  const size_t logged = log ? static_cast<size_t>(std::count(log->begin(), log->end(), '\n')) : 0;
  // A Range header cuts the answer's text (the mod never sends one); the count is then not taken.
  std::string lower(bytes);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("range:") == std::string::npos)
    FUZZ_CHECK(accepted == logged, "{} batches answered as stored, {} in the sync log", accepted, logged);
  if (log && !log->empty())
    FUZZ_CHECK(bytes.find(kToken) != std::string_view::npos, "a batch was logged without the token");
  if (log) {
    FUZZ_CHECK(log->back() == '\n', "the sync log ends in an unfinished line");
    size_t pos = 0;
    while (pos < log->size()) {
      const size_t nl = log->find('\n', pos);
      const std::string_view line(log->data() + pos, nl - pos);
      const Json entry = json::try_parse(line);
      FUZZ_CHECK(!entry.is_discarded() && entry.is_object() && entry.contains("payload"),
                 "sync log line is not a batch entry: {}", line.substr(0, 200));
      pos = nl + 1;
    }
  }

  const Json served = state_on_disk(p, "after the requests");
  std::string summary;
  try {
    summary = receiver::rebuild();
  } catch (const std::exception& e) {
    fuzz::fail(fmt::format("rebuild failed: {}", e.what()));
  }
  const Json rebuilt = state_on_disk(p, "after the rebuild");
  // updated_at is left out: a batch that changes nothing keeps the old time in the live state, while
  // the rebuild takes every batch's time.
  for (const char* part : {"records", "other"})
    FUZZ_CHECK(receiver::same_json(served[part], rebuilt[part]),
               "state.json's {} differ from a rebuild: {} vs {}", part,
               json::compact(served[part]).substr(0, 300), json::compact(rebuilt[part]).substr(0, 300));
  return 0;
}
