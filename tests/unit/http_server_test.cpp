// The shared server wrapper's reply policy: which encoding a client gets, what is compressed (and
// how), and that small replies on a kept-alive connection go out without waiting.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "platform/net.h"
#include "support/test_support.h"
#include "util/compress.h"
#include "util/http_server.h"

namespace quenlow {
namespace {

using http::Encoding;

TEST(HttpEncoding, PickedFromAcceptEncoding) {
  const Encoding br = compress::brotli_available() ? Encoding::br : Encoding::gzip;
  struct Case {
    const char* header;
    Encoding picked;
  } cases[] = {
      {"", Encoding::identity},
      {"identity", Encoding::identity},
      {"deflate", Encoding::identity},
      {"gzip", Encoding::gzip},
      {"x-gzip", Encoding::gzip},
      {"GZip", Encoding::gzip},
      {"gzip, deflate, br", br},  // what browsers send
      {"br", compress::brotli_available() ? Encoding::br : Encoding::identity},
      {"br;q=0, gzip", Encoding::gzip},
      {"br; q=0.000 ,gzip;q=0.5", Encoding::gzip},
      {"gzip;q=0", Encoding::identity},
      {"gzip;q=0., br;q=0", Encoding::identity},
      {"*", br},
      {"*, br;q=0", Encoding::gzip},
      {"*;q=0, gzip", Encoding::gzip},
      {"brotli, gzipped", Encoding::identity},  // names are whole words, not parts
  };
  for (const auto& c : cases) EXPECT_EQ(http::pick_encoding(c.header), c.picked) << "'" << c.header << "'";
}

TEST(HttpEncoding, CompressibleTypes) {
  struct Case {
    const char* type;
    bool compressible;
  } cases[] = {
      {"application/json", true},           {"text/html; charset=utf-8", true}, {"text/javascript", true},
      {"text/css", true},                   {"image/svg+xml", true},            {"text/event-stream", false},
      {"image/png", false},                 {"application/zip", false},         {"application/octet-stream", false},
  };
  for (const auto& c : cases) EXPECT_EQ(http::compressible(c.type), c.compressible) << c.type;
}

// A server of the wrapper's kind on a free port, answering each path with one fixed body.
class WrapperServer {
 public:
  explicit WrapperServer(std::map<std::string, std::shared_ptr<const http::Body>> bodies)
      : bodies_(std::move(bodies)), server_(http::make_server()) {
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      auto it = bodies_.find(req.path);
      if (it == bodies_.end()) return http::reply_json(res, 404, {{"error", "not found"}});
      http::send(req, res, it->second, "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    testing::wait_until([this] { return server_->is_running(); });
  }
  ~WrapperServer() {
    server_->stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  std::map<std::string, std::shared_ptr<const http::Body>> bodies_;
  std::unique_ptr<http::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

std::string large_json() {
  std::string text = "[";
  for (int i = 0; i < 3000; ++i) text += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"row"})";
  return text + "]";
}

TEST(HttpServer, LargeRepliesCompressedOnceAtFastSettingsSmallOnesNever) {
  const auto large = std::make_shared<const http::Body>(large_json());
  const auto small = std::make_shared<const http::Body>(R"({"version":"1.3.0"})");
  WrapperServer server({{"/large", large}, {"/small", small}});
  httplib::Client raw("127.0.0.1", server.port());
  raw.set_decompress(false);  // the bytes as sent

  struct Case {
    const char* path;
    const char* accept;
    std::string encoding;  // Content-Encoding expected
  } cases[] = {
      {"/large", "gzip, deflate, br", compress::brotli_available() ? "br" : "gzip"},
      {"/large", "gzip", "gzip"},
      {"/large", "", ""},
      {"/small", "gzip, deflate, br", ""},
      {"/small", "gzip", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with '" + c.accept + "'");
    httplib::Headers headers;
    if (*c.accept) headers.emplace("Accept-Encoding", c.accept);
    auto res = raw.Get(c.path, headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding);
    EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
    const auto& body = std::string(c.path) == "/large" ? large : small;
    // The exact bytes of the fast settings: Brotli quality 4, gzip level 6.
    if (c.encoding == "br") {
      EXPECT_EQ(res->body, *compress::brotli(body->text(), 4));
    } else if (c.encoding == "gzip") {
      EXPECT_EQ(res->body, compress::gzip(body->text(), 6));
    } else {
      EXPECT_EQ(res->body, body->text());
    }
  }

  // A client that decompresses reads the same text back.
  httplib::Client decoding("127.0.0.1", server.port());
  for (const char* accept : {"gzip", "gzip, deflate, br"}) {
    auto res = decoding.Get("/large", {{"Accept-Encoding", accept}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, large->text()) << accept;
  }
  // The compressed form is kept with the body, not made again per request.
  EXPECT_EQ(&large->bytes(Encoding::gzip), &large->bytes(Encoding::gzip));
  EXPECT_NE(&large->bytes(Encoding::gzip), &large->text());
  EXPECT_EQ(&small->bytes(Encoding::identity), &small->text());
}

// httplib takes a Range header's end as sent, past the end of the body too, and asked the reply's
// provider for bytes that don't exist: the provider read past the body (heap memory went out in the
// reply). A range within the body is served; one past it ends the connection with the reply cut
// short, and nothing beyond the body is read.
TEST(HttpServer, RangePastTheBodyNeverReadsBeyondIt) {
  const auto small = std::make_shared<const http::Body>(R"({"version":"1.3.0"})");
  WrapperServer server({{"/small", small}});
  struct Case {
    const char* path;
    const char* range;
    bool served;
    std::string body;  // when served
  } cases[] = {
      {"/small", "bytes=2-8", true, "version"},
      {"/small", "bytes=0-48", false, ""},
      {"/small", "bytes=19-19", false, ""},
      {"/missing", "bytes=0-4000", false, ""},  // a JSON reply of the server's own
      {"/missing", "bytes=2-6", true, "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.range);
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Get(c.path, {{"Range", c.range}});
    if (c.served) {
      ASSERT_TRUE(res);
      EXPECT_EQ(res->body, c.body);
    } else {
      EXPECT_FALSE(res && res->body.size() > small->text().size());
    }
  }
}

TEST(HttpServer, KeptAliveSmallRepliesGoOutAtOnce) {
  WrapperServer server({{"/small", std::make_shared<const http::Body>(R"({"ok":true})")}});
  // Nagle's algorithm held each reply's body back for the client's delayed ACK: 40 ms a request
  // (200 ms on Windows), so 20 requests took 800 ms or more. The bound leaves room for a slow, busy
  // machine (Wine, sanitizers) without letting the stall through.
  const double ms = testing::keep_alive_round_trips_ms(server.port(), "/small", 20);
  EXPECT_LT(ms, 700.0);
}

// A browser opens several connections at once, a benchmark dozens. httplib's own listen queue held 5:
// the handshakes beyond it were dropped, and each of those connections waited a second or more for
// the retransmit before its first request could even be sent.
TEST(HttpServer, ListenQueueHoldsABurstOfNewConnections) {
  auto server = http::make_server();
  server->Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
  const int port = server->bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // Nothing accepts yet: every connection made waits in the queue.
  int made = 0;
  while (made < 40 && platform::loopback_port_accepts(port, std::chrono::milliseconds(2000))) ++made;
  EXPECT_EQ(made, 40);
  std::thread serving([&] { server->listen_after_bind(); });
  testing::wait_until([&] { return server->is_running(); });
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/ping");
  EXPECT_TRUE(res && res->body == "pong");
  server->stop();
  serving.join();
}

// A second server on a port in use fails to bind: the port is never shared (a second copy of the
// receiver would otherwise take half of the mod's uploads).
TEST(HttpServer, PortInUseIsNotShared) {
  auto first = http::make_server();
  const int port = first->bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  auto second = http::make_server();
  EXPECT_FALSE(second->bind_to_port("127.0.0.1", port));
  std::thread serving([&] { first->listen_after_bind(); });
  testing::wait_until([&] { return first->is_running(); });
  first->stop();
  serving.join();
}

}  // namespace
}  // namespace quenlow
