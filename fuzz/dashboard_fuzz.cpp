// The dashboard: raw bytes of one connection (method, path, query, headers with Host and Origin, body)
// through httplib's parsing into the dashboard's own checks, router and handlers, on the sample
// catalog and a sample account in a scratch data folder. Afterwards:
//   - every request got an HTTP reply, and the connection's replies are well formed;
//   - the files the POST routes write (settings.json, user_gates.json) still parse;
//   - the account state was not touched (the dashboard only reads it).
// The files written by one input are put back before the next, so inputs don't see each other.
//
// Left out: the routes that reach past the data folder or start work in the background (the
// catalog download, the folder picker, connecting the mod in the game folder, the thread stacks
// of the diagnostics); an input that names one is skipped.
#include <spdlog/spdlog.h>

#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "fuzz/http_stream.h"
#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/gate_files.h"
#include "receiver/state_store.h"
#include "server/server.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/json.h"

using namespace quenlow;

namespace {

struct Pristine {
  std::optional<std::string> settings;
  std::optional<std::string> user_gates;
  uintmax_t state_size = 0;
};

Pristine& pristine() {
  static Pristine p;
  return p;
}

fuzz::StreamServer& dashboard() {
  static fuzz::StreamServer* s = [] {
    const auto& p = fuzz::use_scratch_paths();
    spdlog::set_level(spdlog::level::off);
    if (!std::freopen("/dev/null", "w", stdout)) fuzz::fail("can't silence stdout");
    tools::CatalogGenOptions catalog;
    tools::generate_catalog_local(p.CATALOG, catalog);
    tools::ModSim sim(tools::ModSimOptions::for_catalog(catalog));
    receiver::ingest(sim.login_dump(800), "/", nullptr, "2026-01-01T00:00:00Z");
    for (int i = 0; i < 3; ++i) receiver::ingest(sim.incremental(20), "/", nullptr, "2026-01-01T00:10:00Z");
    // One reported gate, so the gates routes have a row to find and remove.
    fuzz::write_file(data::user_gates_file(), R"([{"mission": 1, "requires": 2, "added": 1790000000}])");
    pristine().settings = fuzz::read_file(p.SETTINGS_FILE);
    pristine().user_gates = fuzz::read_file(data::user_gates_file());
    pristine().state_size = std::filesystem::file_size(p.STATE_FILE);
    auto* srv = new fuzz::StreamServer();
    server::mount(*srv);
    return srv;
  }();
  return *s;
}

void restore(const std::filesystem::path& file, const std::optional<std::string>& bytes) {
  if (bytes) {
    if (fuzz::read_file(file) != bytes) fuzz::write_file(file, *bytes);
  } else {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

void check_json_file(const std::filesystem::path& file, bool array) {
  const auto text = fuzz::read_file(file);
  if (!text) return;
  const Json value = json::try_parse(*text);
  FUZZ_CHECK(!value.is_discarded() && (array ? value.is_array() : value.is_object()), "{} is broken: {}",
             file.filename().string(), text->substr(0, 300));
}

// Every reply of the connection starts with a status line; walks them by their Content-Length (a
// reply to HEAD has the length but no body: the next status line follows the head at once).
void check_replies(const std::string& out) {
  size_t at = 0;
  while (at < out.size()) {
    FUZZ_CHECK(out.compare(at, 9, "HTTP/1.1 ") == 0, "reply without a status line: {}", out.substr(at, 120));
    const size_t head_end = out.find("\r\n\r\n", at);
    FUZZ_CHECK(head_end != std::string::npos, "reply head without an end");
    const std::string head = out.substr(at, head_end - at);
    at = head_end + 4;
    if (head.find("Transfer-Encoding: chunked") != std::string::npos) return;  // not walked further
    const auto cl = head.find("Content-Length: ");
    if (cl == std::string::npos || out.compare(at, 9, "HTTP/1.1 ") == 0) continue;
    at += std::stoul(head.substr(cl + 16));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& srv = dashboard();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* skipped : {"/api/setup/catalog", "/api/settings/refresh-catalog", "/api/setup/browse",
                              "/api/setup/connect", "/api/diagnostics/threads"})
    if (bytes.find(skipped) != std::string_view::npos) return -1;  // -1: not added to the corpus

  const auto& p = paths::get();
  const std::string out = srv.serve(bytes);
  if (std::getenv("FUZZ_SHOW_REPLIES")) std::fprintf(stderr, "%s\n----\n", out.substr(0, 600).c_str());
  check_replies(out);
  check_json_file(p.SETTINGS_FILE, false);
  check_json_file(data::user_gates_file(), true);
  std::error_code ec;
  FUZZ_CHECK(std::filesystem::file_size(p.STATE_FILE, ec) == pristine().state_size, "state.json changed");

  restore(p.SETTINGS_FILE, pristine().settings);
  restore(data::user_gates_file(), pristine().user_gates);
  return 0;
}
