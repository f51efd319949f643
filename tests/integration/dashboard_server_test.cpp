// The real quenlow-dashboard program on a free port, spoken to over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "support/test_support.h"
#include "util/http_server.h"
#include "util/json.h"

namespace quenlow {
namespace {

using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// The page holds each form of reference the version stamping has to tell apart: href after rel and
// before it, a plain script name, and one written with "./". theme.css is never created in the
// static folder, yet its link is expected to be stamped too.
const char* kIndex =
    "<html><head><link rel=\"stylesheet\" href=\"style.css\"><link href=\"theme.css\" rel=\"stylesheet\">"
    "</head><body><script src=\"app.js\"></script><script src=\"./app.js\"></script></body></html>";

// Sends raw bytes on a fresh connection and gives what comes back: one whole response (by its
// Content-Length), or whatever arrived before the server closed the connection.
std::string raw_exchange(int port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A receive that stays silent for ten seconds fails instead of hanging the test. An empty result
  // therefore means that the server closed without a byte or sent nothing for that long.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "connect failed";
  }
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send() may take just part of a large request, hence the loop. MSG_NOSIGNAL turns a write to
    // a closed connection into an error instead of a SIGPIPE that would end the test program.
    // After such an error the code still reads, since a server may answer before it has taken the
    // whole request.
    auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string out;
  char buf[4096];
  // The buffer is examined before each read, so the function returns as soon as the response is
  // whole and doesn't wait for a kept-alive connection to close. With the blank line at offset 60
  // and a length of 5, it stops once 60 + 4 + 5 = 69 bytes are there.
  for (;;) {
    const auto head_end = out.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      size_t length = 0;
      const auto at = out.find("Content-Length: ");
      // 16 is the length of "Content-Length: ", and stoul stops at the line's end. A match past
      // head_end belongs to the body and is ignored; without the header the length stays 0 and the
      // response ends with its head.
      if (at != std::string::npos && at < head_end) length = std::stoul(out.substr(at + 16));
      if (out.size() >= head_end + 4 + length) break;
    }
    auto n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// All tests talk to one server process, started once for the suite, and steer it through the files
// in its data folder. SetUp() deletes those files before each test, so the tests don't depend on
// their order, and the server must notice files that come and go while it runs.
class DashboardServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new TempDir("quenlow-dash");
    const fs::path stat = tmp_->path() / "app" / "dashboard" / "static";
    write_text(stat / "index.html", kIndex);
    write_text(stat / "app.js", "console.log(1);");
    write_text(stat / "style.css", "body{}");
    write_text(tmp_->path() / "app" / "dashboard" / "secret.json", "{\"secret\":1}");
    // The link lies inside the static folder but its target lies one level above it, so a check of
    // the path's text alone would let it through.
    fs::create_symlink(tmp_->path() / "app" / "dashboard" / "secret.json", stat / "escape.json");
    server_ = new testing::RunningDashboard(tmp_->path());
    port_ = server_->port();
  }
  static void TearDownTestSuite() {
    // The server goes first because it runs out of the folder that tmp_ removes.
    delete server_;
    delete tmp_;
  }
  void SetUp() override {
    // Each test starts without a catalog, a state or settings.
    std::error_code ec;
    // With an error_code these calls don't throw, so a file that isn't there is no failure.
    // settings.json gets remove_all because ErrorInsideARouteIsA500 leaves a folder of that name.
    fs::remove_all(data() / "catalog", ec);
    fs::remove_all(data() / "settings.json", ec);
    fs::remove(data() / "state.json", ec);
  }

  static fs::path data() { return tmp_->path() / "data"; }
  static httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    // Paths go out exactly as written. The static file test relies on this to deliver sequences
    // such as %2e%2e and %2f unchanged.
    c.set_url_encode(false);
    c.set_read_timeout(10, 0);
    return c;
  }
  static std::string host() { return "127.0.0.1:" + std::to_string(port_); }
  // Gives a null Json when no response came, so a comparison with an expected value fails instead
  // of dereferencing an empty result.
  static Json body_of(const httplib::Result& r) { return r ? json::try_parse(r->body) : Json(); }

  // Set by SetUpTestSuite() and freed by TearDownTestSuite(); data(), client() and host() can be
  // used only between the two.
  static TempDir* tmp_;
  static testing::RunningDashboard* server_;
  static int port_;
};

TempDir* DashboardServer::tmp_ = nullptr;
testing::RunningDashboard* DashboardServer::server_ = nullptr;
int DashboardServer::port_ = 0;

TEST_F(DashboardServer, WithoutCatalogOnlyTheSetupRoutesAnswer) {
  auto c = client();
  // /api/settings answers while /api/settings/x gets 503, so the exemption goes by whole path and
  // not by prefix.
  struct Case {
    const char* path;
    int status;
  } cases[] = {{"/api/ready", 200},    {"/api/version", 200},    {"/api/ping", 200},
               {"/api/settings", 200}, {"/api/prefs", 200},      {"/api/overview", 503},
               {"/api/missions", 503}, {"/api/settings/x", 503}, {"/api/diagnostics/threads", 503}};
  for (const auto& k : cases) {
    auto r = c.Get(k.path);
    ASSERT_TRUE(r) << k.path;
    EXPECT_EQ(r->status, k.status) << k.path;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << k.path;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store") << k.path;
    EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size())) << k.path;
    if (k.status == 503) {
      EXPECT_EQ(r->body, R"({"error":"catalog_missing"})");
    }
  }
  EXPECT_EQ(c.Get("/api/ready")->body, R"({"ready":true,"step":""})");
  EXPECT_EQ(c.Get("/api/version")->body, R"({"version":"1.3.0"})");

  auto settings = body_of(c.Get("/api/settings"));
  std::vector<std::string> keys;
  for (auto& [k, v] : settings.items()) keys.push_back(k);
  // The comparison is of sequences, so the order of the keys in the reply counts as well as their
  // names.
  EXPECT_EQ(keys, (std::vector<std::string>{"autostart", "refresh", "show_art", "alerts", "synced_at",
                                            "catalog_version", "app_version", "data_dir", "has_state"}));
  EXPECT_EQ(settings["catalog_version"], nullptr);
  EXPECT_EQ(settings["has_state"], false);
  EXPECT_EQ(settings["data_dir"], data().string());

  // The page itself is not under /api/ and is served without a catalog.
  auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const std::string stamp = body_of(c.Get("/api/ping"))["build"];
  // rfind with position 0 can match only at the start, so this tests for a prefix: the stamp is
  // the version, a dash and something more.
  EXPECT_EQ(stamp.rfind("1.3.0-", 0), 0u);
  EXPECT_NE(page->body.find("src=\"app.js?v=" + stamp + "\""), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("href=\"style.css?v=" + stamp + "\""), std::string::npos);
  EXPECT_NE(page->body.find("href=\"theme.css?v=" + stamp + "\""), std::string::npos);
  EXPECT_NE(page->body.find("src=\"./app.js\""), std::string::npos);
  EXPECT_EQ(c.Get("/index.html")->body, page->body);
}

TEST_F(DashboardServer, WithCatalog) {
  // The space and the newline around the number check that the version is trimmed before it is
  // reported. The file appears while the server is running, and the next request must already see
  // it.
  write_text(data() / "catalog" / "version.txt", " 42.1\n");
  auto c = client();
  EXPECT_EQ(body_of(c.Get("/api/settings"))["catalog_version"], "42.1");
  auto missing = c.Get("/api/no-such-view");  // an API path no feature answers
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"error":"not found"})");
  auto threads = c.Get("/api/diagnostics/threads");
  ASSERT_TRUE(threads);
  EXPECT_EQ(threads->status, 200);
  EXPECT_EQ(threads->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(threads->get_header_value("Cache-Control"), "no-store");
}

// Nagle's algorithm held each small reply's body back for the client's delayed ACK: 40 ms a request.
TEST_F(DashboardServer, KeptAliveSmallRepliesGoOutAtOnce) {
  // Twenty round trips held back 40 ms each would take 800 ms. The limit of 300 ms leaves 15 ms a
  // trip, enough for a slow machine yet far below the delayed case.
  EXPECT_LT(testing::keep_alive_round_trips_ms(port_, "/api/version", 20), 300.0);
}

TEST_F(DashboardServer, PingFollowsTheState) {
  auto c = client();
  EXPECT_EQ(body_of(c.Get("/api/ping"))["synced_at"], nullptr);
  write_text(data() / "state.json", R"({"updated_at":"2026-01-01T00:00:00+00:00","records":{}})");
  EXPECT_EQ(body_of(c.Get("/api/ping"))["synced_at"], "2026-01-01T00:00:00+00:00");
  write_text(data() / "state.json", R"({"updated_at":"2026-01-02T00:00:00+00:00","records":{}})");
  // Both states have the same length and are written in quick succession, so size and a coarse
  // file time could be equal. Moving the time five seconds ahead makes sure that the second file
  // looks changed.
  fs::last_write_time(data() / "state.json", fs::last_write_time(data() / "state.json") + std::chrono::seconds(5));
  EXPECT_EQ(body_of(c.Get("/api/ping"))["synced_at"], "2026-01-02T00:00:00+00:00");
  EXPECT_EQ(body_of(c.Get("/api/settings"))["has_state"], true);
}

TEST_F(DashboardServer, StaticFilesStayInsideTheFolder) {
  auto c = client();
  auto js = c.Get("/app.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  EXPECT_EQ(js->body, "console.log(1);");
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript");
  // get_header_value() gives an empty string for a header that is absent, so this expects no
  // Cache-Control, unlike the API replies with their no-store.
  EXPECT_EQ(js->get_header_value("Cache-Control"), "");
  // The cases climb with plain dots, encoded dots and an encoded slash, follow the symbolic link,
  // name a file that doesn't exist and climb far above the folder. All get the same 404 body, so
  // the reply doesn't tell an existing file outside from a missing one.
  for (const char* path : {"/../secret.json", "/%2e%2e/secret.json", "/..%2fsecret.json", "/escape.json",
                           "/missing.js", "/../../../../../../etc/passwd"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_EQ(r->body, R"({"error":"not found"})") << path;
  }
}

TEST_F(DashboardServer, OnlyLocalHostNames) {
  const std::string p = std::to_string(port_);
  struct Case {
    std::string host;
    int status;
  } cases[] = {{"127.0.0.1:" + p, 200}, {"localhost:" + p, 200}, {"LocalHost:" + p, 200}, {"[::1]:" + p, 200},
               {"127.0.0.1", 200},      {"localhost", 200},      {"evil.example", 403},  {"evil.example:" + p, 403},
               {"127.0.0.1:1", 403},    {"localhost:", 403},     {"127.0.0.1.evil.example", 403}, {"", 403}};
  for (const auto& k : cases) {
    auto c = client();
    auto r = c.Get("/api/version", {{"Host", k.host}});
    ASSERT_TRUE(r) << k.host;
    EXPECT_EQ(r->status, k.status) << k.host;
    if (k.status == 403) {
      EXPECT_EQ(r->body, R"({"error":"forbidden"})") << k.host;
    }
  }
  // Sent as raw bytes because httplib adds a Host header of its own when none is given.
  auto no_host = raw_exchange(port_, "GET /api/version HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(no_host.rfind("HTTP/1.1 403", 0), 0u) << no_host;

  // A refused POST's body is read with it, so the connection stays usable and nothing is saved.
  auto c = client();
  // Keep-alive puts the following GET on the same connection. If the refused body were left
  // unread, its bytes would be taken for the start of that next request.
  c.set_keep_alive(true);
  auto refused = c.Post("/api/prefs", {{"Host", "evil.example"}}, R"({"alerts":false})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  auto after = c.Get("/api/version");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
}

TEST_F(DashboardServer, PostOriginCheck) {
  const std::string p = std::to_string(port_);
  struct Case {
    std::optional<std::string> origin;
    int status;
  } cases[] = {{std::nullopt, 200},
               {"http://localhost:" + p, 200},
               {"http://127.0.0.1:" + p, 200},
               {"null", 403},
               {"http://evil.example", 403},
               {"http://localhost:1", 403},
               {"https://localhost:" + p, 403}};
  for (const auto& k : cases) {
    auto c = client();
    httplib::Headers headers;
    if (k.origin) headers.emplace("Origin", *k.origin);
    auto r = c.Post("/api/settings/alerts", headers, R"({"on":false})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << k.origin.value_or("(none)");
    if (k.status == 403) {
      EXPECT_EQ(r->body, R"({"error":"forbidden"})");
    }
  }
}

TEST_F(DashboardServer, PrefsRoundTrip) {
  auto c = client();
  // The mix covers three rules at once: known keys are kept, the unknown "junk" is dropped from
  // both the reply and the file, and theme colours are stored in lower case, #ABCDEF as #abcdef.
  auto r = c.Post("/api/prefs", R"({"overlay_opacity":55,"start_tab":"map","junk":1,"theme":{"c1":"#ABCDEF","c2":"#000000","c3":"#ffffff"}})",
                  "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  auto saved = body_of(r);
  EXPECT_EQ(saved["overlay_opacity"], 55);
  EXPECT_EQ(saved["start_tab"], "map");
  EXPECT_EQ(saved["theme"]["c1"], "#abcdef");
  EXPECT_FALSE(saved.contains("junk"));
  EXPECT_EQ(body_of(c.Get("/api/prefs")), saved);
  auto stored = json::parse(testing::read_text(data() / "settings.json"));
  EXPECT_EQ(stored["overlay_opacity"], 55);
  EXPECT_FALSE(stored.contains("junk"));

  // A body that is not an object saves nothing and answers the preferences in effect.
  EXPECT_EQ(body_of(c.Post("/api/prefs", "[1,2]", "application/json")), saved);

  // The Settings switches write through and show in the preferences.
  EXPECT_EQ(c.Post("/api/settings/art", R"({"on":0})", "application/json")->body, R"({"show_art":false})");
  // The switch goes by truthiness, not by type: the number 0 above turns art off and the non-empty
  // string "yes" turns alerts on.
  EXPECT_EQ(c.Post("/api/settings/alerts", R"({"on":"yes"})", "application/json")->body, R"({"alerts":true})");
  auto settings = body_of(c.Get("/api/settings"));
  EXPECT_EQ(settings["show_art"], false);
  EXPECT_EQ(settings["alerts"], true);
}

TEST_F(DashboardServer, PostBodies) {
  auto c = client();
  // Not JSON: the connection ends without a reply and nothing is saved.
  const std::string bad = "{\"alerts\": fals";
  // Content-Length matches the 15 bytes sent, so the request is complete and it is the parsing of
  // the cut-off JSON that fails, not the reading.
  auto reply = raw_exchange(port_,
                            "POST /api/prefs HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\n" +
                                "Content-Length: " + std::to_string(bad.size()) + "\r\n\r\n" + bad);
  EXPECT_EQ(reply, "");
  EXPECT_FALSE(fs::exists(data() / "settings.json"));
  EXPECT_EQ(c.Get("/api/version")->status, 200);

  // No Content-Length: an empty body, answered at once.
  auto empty = raw_exchange(port_, "POST /api/settings/art HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
  // Without a body there is no "on", and a missing switch counts as off.
  EXPECT_NE(empty.find("{\"show_art\":false}"), std::string::npos) << empty;

  // Larger than the server takes.
  const std::string too_big(http::MAX_BODY_BYTES + 1, ' ');
  auto huge = raw_exchange(port_,
                           "POST /api/prefs HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: " +
                                           std::to_string(too_big.size()) + "\r\n\r\n" + too_big);
  EXPECT_EQ(huge.rfind("HTTP/1.1 413", 0), 0u) << huge;

  // SetUp() has removed the catalog, so a 404 here instead of a 503 shows that this setup path is
  // not held back while the catalog is absent.
  auto unknown = c.Post("/api/setup/nothing", "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, R"({"error":"not found"})");
}

TEST_F(DashboardServer, OtherMethodsAndBrokenRequests) {
  auto c = client();
  // HEAD answers as GET would, without the body.
  for (const char* path : {"/", "/api/version"}) {
    auto get = c.Get(path);
    auto head = c.Head(path);
    ASSERT_TRUE(get && head) << path;
    EXPECT_EQ(head->status, get->status) << path;
    EXPECT_EQ(head->status, 200) << path;
    EXPECT_TRUE(head->body.empty()) << path;
    EXPECT_EQ(head->get_header_value("Content-Type"), get->get_header_value("Content-Type")) << path;
    // HEAD has to announce the length of the body GET would send, not the zero bytes that follow
    // its own head.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(get->body.size())) << path;
  }
  auto put = c.Put("/api/prefs", R"({"alerts":false})", "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 501);
  auto del = c.Delete("/api/prefs");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->status, 501);
  auto options = c.Options("/api/prefs");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->status, 501);
  EXPECT_FALSE(fs::exists(data() / "settings.json"));

  // A line with a single word, one without the HTTP version, and one whose two spaces leave the
  // path empty. Each goes over its own connection, and the request after the loop shows that the
  // server still answers.
  for (const char* line : {"GARBAGE\r\n\r\n", "GET /api/version\r\n\r\n", "GET  HTTP/1.1\r\n\r\n"}) {
    auto r = raw_exchange(port_, line);
    EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << line << " -> " << r;
  }
  EXPECT_EQ(c.Get("/api/version")->status, 200);
}

TEST_F(DashboardServer, ErrorInsideARouteIsA500) {
  // settings.json as a folder: the save fails, the route answers 500 with the error's text.
  fs::create_directories(data() / "settings.json");
  auto c = client();
  auto r = c.Post("/api/prefs", R"({"alerts":false})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  auto error = body_of(r);
  ASSERT_TRUE(error.is_object());
  EXPECT_EQ(error.size(), 1u);
  EXPECT_FALSE(error["error"].get<std::string>().empty());
  EXPECT_EQ(c.Get("/api/version")->status, 200);
  // The log line comes from another process through its stderr and may arrive after the HTTP
  // reply, so the test waits for it instead of looking once.
  EXPECT_TRUE(testing::wait_until([] { return server_->process().stderr_text().find("Error serving POST /api/prefs") != std::string::npos; }));
}

}  // namespace
}  // namespace quenlow
