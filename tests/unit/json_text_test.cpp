// The byte-exact JSON writers: the sync log's spaced line and the compact appender.
#include <gtest/gtest.h>

#include "lib/modsim.h"
#include "util/json.h"

namespace quenlow {
namespace {

// The sync log's format written the plain way: value by value, ", " and ": " between.
void reference_spaced(const Json& v, std::string& out) {
  if (v.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += json::compact(Json(it.key()));
      out += ": ";
      reference_spaced(it.value(), out);
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ", ";
      first = false;
      reference_spaced(item, out);
    }
    out += ']';
  } else {
    out += json::compact(v);
  }
}

std::string reference_spaced(const Json& v) {
  std::string out;
  reference_spaced(v, out);
  return out;
}

TEST(JsonText, SpacedAndAppendedMatchThePlainWriters) {
  std::vector<Json> values = {
      Json(), Json::object(), Json::array(), Json(1.5), Json(-7), Json(18446744073709551615ull), Json(true),
      json::parse(R"({"a,b":"c:d","q\"uo:te":"x\\\",y","back\\slash":["\\",":",",","\\\\"],"e":{}})"),
      json::parse(R"({"ünï":"cödé ✓ 𝄞","ctl":"\u0001\n\t","del":"\u007f","nested":[[],[{}],{"k":[1,2.25e-8]}]})"),
  };
  tools::ModSim sim({.seed = 3, .battle_ships = 2});
  values.push_back(sim.login_dump(300));
  for (int i = 0; i < 5; ++i) values.push_back(sim.incremental(20));
  for (const auto& v : values) {
    const std::string compact = json::compact(v);
    SCOPED_TRACE(compact.substr(0, 200));
    EXPECT_EQ(json::spaced(v), reference_spaced(v));
    std::string appended = "prefix";
    json::append_compact(v, appended);
    EXPECT_EQ(appended, "prefix" + compact);
  }
}

}  // namespace
}  // namespace quenlow
