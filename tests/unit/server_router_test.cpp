/*
 * Checks how the server reads a request, picks a handler and builds the reply, and how it finds
 * and stamps the dashboard's files. The query tests feed text to the parsers and to a Call, the
 * router test runs a small table through dispatch, and the reply tests compare bodies and headers
 * literally. The static file test builds its own application folder in a temporary directory and
 * points the process's paths at it before asking for a stamp or a file, so that order has to stay.
 */
#include <gtest/gtest.h>

#include "server/router.h"
#include "server/static_files.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using namespace server;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

TEST(ServerQuery, WholeNumbers) {
  // The cases cover blanks around a number, either sign and both ends of the 64-bit range. One
  // above the maximum is an error, not a wrapped value, and so are hex, fractions and trailing
  // characters.
  struct Case {
    const char* text;
    std::optional<int64_t> value;  // nothing: an error
  } cases[] = {{"0", 0},        {"42", 42},      {" 7 ", 7},   {"+3", 3},     {"-3", -3},
               {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
               {"9223372036854775808", {}},        {"x", {}},    {"3x", {}},    {"1.5", {}},
               {"", {}},        {"-", {}},       {"0x10", {}}, {"1 2", {}}};
  for (const auto& c : cases) {
    if (c.value) {
      EXPECT_EQ(parse_whole(c.text), *c.value) << c.text;
    } else {
      // Caught by hand, not with EXPECT_THROW, because the message must also quote the text as
      // given.
      try {
        parse_whole(c.text);
        ADD_FAILURE() << "accepted " << c.text;
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "invalid whole number: '" + std::string(c.text) + "'");
      }
    }
  }
  EXPECT_DOUBLE_EQ(parse_decimal("2.5"), 2.5);
  EXPECT_THROW(parse_decimal("abc"), std::invalid_argument);
}

TEST(ServerQuery, FirstNonEmptyValueDecoded) {
  Call call;
  // The first yellow is empty and gives way to %35, which decodes to 5, while green keeps the
  // first of two values. Both + and %20 become a space. The broken escape %zz only has to parse
  // without throwing.
  call.params = parse_query("yellow=&yellow=%35&green=1&green=2&name=a+b%20c&flag&x=%zz");
  EXPECT_EQ(call.query("yellow"), "5");
  EXPECT_EQ(call.query_whole("green", 0), 1);
  EXPECT_EQ(call.query("name"), "a b c");
  EXPECT_EQ(call.query("flag"), std::nullopt);  // given without a value: absent
  EXPECT_EQ(call.query_whole("missing", 3), 3);
  EXPECT_EQ(call.query_text("missing", "d"), "d");
  call.params = parse_query("yellow=a");
  // The default stands in for an absent value only; one that is present but not a number is an
  // error.
  EXPECT_THROW(call.query_whole("yellow", 3), std::invalid_argument);
}

TEST(ServerRouter, TableOrderAndFallThrough) {
  // Rows are tried in order. The second matches /a as a prefix but returns nothing, which passes
  // the call on, so /ab is answered by the fourth row and /a by the first.
  std::vector<Route> table = {
      {exact("/a"), [](Call&) { return json_reply(Json{{"row", 1}}); }},
      {prefix("/a"), [](Call&) -> std::optional<Reply> { return std::nullopt; }},
      {pattern("^/p/(x|y)/(\\d+)\\.png$"),
       [](Call& c) { return json_reply(Json{{"kind", c.groups[0]}, {"id", c.groups[1]}}); }},
      {prefix("/a"), [](Call&) { return json_reply(Json{{"row", 4}}); }},
  };
  auto run = [&](const std::string& path) {
    Call call;
    call.path = path;
    auto reply = dispatch(table, call);
    return std::make_pair(reply.status, reply.body);
  };
  EXPECT_EQ(run("/a"), std::make_pair(200, std::string(R"({"row":1})")));
  EXPECT_EQ(run("/ab"), std::make_pair(200, std::string(R"({"row":4})")));
  // The first capture is group 0, not the whole match, and captures stay strings, hence "12" in
  // quotes.
  EXPECT_EQ(run("/p/y/12.png"), std::make_pair(200, std::string(R"({"kind":"y","id":"12"})")));
  EXPECT_EQ(run("/p/z/12.png"), std::make_pair(404, std::string(R"({"error":"not found"})")));
  // The path has the shape the pattern asks for, so its length alone must lead to a plain 404,
  // without an exception or a crash.
  EXPECT_EQ(run("/p/x/" + std::string(5000, '1') + ".png").first, 404);
}

TEST(ServerReplies, Forms) {
  auto j = json_reply(Json{{"name", "caf\xc3\xa9"}, {"n", 1}});
  EXPECT_EQ(j.body, R"({"name":"caf\u00e9","n":1})");
  EXPECT_EQ(j.content_type, "application/json");
  EXPECT_EQ(j.headers, (decltype(j.headers){{"Cache-Control", "no-store"}}));
  auto p = picture_reply("png");
  // Seven days in seconds, 7 * 86400, whereas JSON replies are not stored at all.
  EXPECT_EQ(p.headers, (decltype(p.headers){{"Cache-Control", "max-age=604800"}}));
  auto z = export_reply("zip");
  EXPECT_EQ(z.content_type, "application/zip");
  EXPECT_EQ(z.headers, (decltype(z.headers){{"Content-Disposition", "attachment; filename=\"hollin-backup.zip\""}}));
}

TEST(ServerStatic, StampRewritesOnlyExactValues) {
  // Only a double-quoted src or href that is exactly the file name gains the version, whatever the
  // tag. The ./ form, data-src, single quotes and app.jsx must come back unchanged.
  const std::string html =
      R"(<script src="app.js"></script><script src="./app.js"></script><link rel="stylesheet" href="style.css">)"
      R"(<img data-src="map.js"><script src='theme.css'></script><a href="theme.css">t</a> <i src="app.jsx">)";
  EXPECT_EQ(stamp_index(html, "1.3.0-5"),
            R"(<script src="app.js?v=1.3.0-5"></script><script src="./app.js"></script>)"
            R"(<link rel="stylesheet" href="style.css?v=1.3.0-5"><img data-src="map.js"><script src='theme.css'></script>)"
            R"(<a href="theme.css?v=1.3.0-5">t</a> <i src="app.jsx">)");
}

TEST(ServerStatic, ContentTypes) {
  // The extension is matched by case, so .HTML gets the general binary type, as do an unlisted
  // extension and a name without one.
  struct Case {
    const char* file;
    const char* type;
  } cases[] = {{"a.html", "text/html; charset=utf-8"}, {"a.js", "text/javascript"},
               {"a.css", "text/css"},                  {"a.svg", "image/svg+xml"},
               {"a.png", "image/png"},                 {"a.json", "application/json"},
               {"m.webmanifest", "application/manifest+json"},
               {"a.HTML", "application/octet-stream"}, {"app.ico", "application/octet-stream"},
               {"README", "application/octet-stream"}};
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.file), c.type) << c.file;
}

TEST(ServerStatic, StampAndContainment) {
  TempDir tmp;
  testing::ScopedDataDir data(tmp / "data");
  // A copy, so the new folder takes effect only through use. The variable may share the
  // namespace's name because lookup before :: ignores variables.
  auto paths = paths::get();
  paths.APP_DIR = tmp / "app";
  paths::use(paths);
  const fs::path dir = tmp / "app" / "dashboard" / "static";

  fs::create_directories(dir);
  // With no files in the folder, nothing follows the dash.
  EXPECT_EQ(build_stamp(), "1.3.0-");
  write_text(dir / "app.js", "js");
  write_text(dir / "style.css", "css");
  // Set after the files are written, since writing would replace the times; fixed seconds make the
  // stamp below predictable.
  fs::last_write_time(dir / "app.js", fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1000}}));
  fs::last_write_time(dir / "style.css", fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{2000}}));
  EXPECT_EQ(build_stamp(), "1.3.0-1000-2000");

  write_text(tmp / "app" / "dashboard" / "secret.json", "{}");
  write_text(tmp / "outside.txt", "x");
  fs::create_directories(dir / "sub");
  // Links inside the folder are followed, links out of it refused (where the system makes links).
  std::error_code no_links;
  // The error_code form reports a system without links instead of throwing, and the link checks
  // are then skipped.
  fs::create_symlink(tmp / "outside.txt", dir / "link.txt", no_links);
  if (!no_links) fs::create_symlink("app.js", dir / "alias.js", no_links);

  // Compared in canonical form, as the temporary directory may itself be reached through a link.
  EXPECT_EQ(resolve_static("/app.js"), fs::canonical(dir / "app.js"));
  EXPECT_EQ(resolve_static("//sub/../app.js"), fs::canonical(dir / "app.js"));
  if (!no_links) {
    EXPECT_EQ(resolve_static("/alias.js"), fs::canonical(dir / "app.js"));
  }
  // Covers climbing out, plain and percent-encoded, a link that leads out, folders, a missing file
  // and a path that runs through a file. /link.txt needs no condition: without links it is simply
  // missing.
  for (const char* bad : {"/../secret.json", "/sub/../../secret.json", "/%2e%2e/secret.json", "/link.txt", "/sub",
                          "/", "/missing.js", "/app.js/x"})
    EXPECT_EQ(resolve_static(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace quenlow
