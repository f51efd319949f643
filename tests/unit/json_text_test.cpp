// The byte-exact JSON writers: the sync log's spaced line and the compact appender.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
      out += Json(it.key()).dump(-1, ' ', true);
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
    out += v.dump(-1, ' ', true);
  }
}

std::string reference_spaced(const Json& v) {
  std::string out;
  reference_spaced(v, out);
  return out;
}

// Every writer gives exactly the library's own compact text (and its layout with spaces): the stored
// files were written by it, and a changed byte would rewrite every player's state.json.
TEST(JsonText, WritersMatchTheLibraryByteForByte) {
  std::string every_ascii;
  for (int c = 1; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  std::vector<Json> values = {
      Json(every_ascii), Json(std::string("nul\0inside", 10)), Json("tail\\"), Json("\"lead"),
      Json(0.1), Json(1.0), Json(-0.0), Json(1e20), Json(1e21), Json(1e-5), Json(1e-7), Json(123456789.125),
      Json(std::numeric_limits<double>::max()), Json(std::numeric_limits<double>::denorm_min()),
      Json(std::numeric_limits<double>::quiet_NaN()), Json(-std::numeric_limits<double>::infinity()),
      Json(std::numeric_limits<int64_t>::min()), Json(std::numeric_limits<int64_t>::max()), Json(0), Json(false),
      Json(), Json::object(), Json::array(), Json(1.5), Json(-7), Json(18446744073709551615ull), Json(true),
      json::parse(R"({"a,b":"c:d","q\"uo:te":"x\\\",y","back\\slash":["\\",":",",","\\\\"],"e":{}})"),
      json::parse(R"({"ünï":"cödé ✓ 𝄞","ctl":"\u0001\n\t","del":"\u007f","nested":[[],[{}],{"k":[1,2.25e-8]}]})"),
  };
  for (const Json& v : std::vector<Json>(values)) values.push_back(Json::array({v, Json::object({{"k", v}})}));
  tools::ModSim sim({.seed = 3, .battle_ships = 2});
  values.push_back(sim.login_dump(300));
  for (int i = 0; i < 5; ++i) values.push_back(sim.incremental(20));
  for (const auto& v : values) {
    const std::string compact = json::compact(v);
    SCOPED_TRACE(compact.substr(0, 200));
    EXPECT_EQ(json::spaced(v), reference_spaced(v));
    EXPECT_EQ(compact, v.dump(-1, ' ', true));
    std::string appended = "prefix";
    json::append_compact(v, appended);
    EXPECT_EQ(appended, "prefix" + compact);
  }
}

TEST(JsonText, TextThatIsNotUtf8IsRefusedAsBefore) {
  const Json bad = Json::object({{"name", std::string("caf\xe9")}});
  EXPECT_THROW(json::compact(bad), Json::type_error);
  EXPECT_THROW(json::spaced(bad), Json::type_error);
}

}  // namespace
}  // namespace quenlow

namespace quenlow {
namespace {

// The same value and the same number types, member order included.
void expect_identical(const Json& a, const Json& b) {
  ASSERT_EQ(a.type(), b.type()) << a.dump() << " vs " << b.dump();
  if (a.is_object()) {
    ASSERT_EQ(a.size(), b.size());
    auto x = a.begin();
    for (auto y = b.begin(); y != b.end(); ++x, ++y) {
      EXPECT_EQ(x.key(), y.key());
      expect_identical(x.value(), y.value());
    }
  } else if (a.is_array()) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) expect_identical(a[i], b[i]);
  } else if (a.is_number_float()) {
    EXPECT_EQ(std::signbit(a.get<double>()), std::signbit(b.get<double>()));
    EXPECT_EQ(a.get<double>(), b.get<double>());
  } else {
    EXPECT_EQ(a, b);
  }
}

// Our reader takes and refuses exactly what the library's reader does, with the same values.
TEST(JsonRead, AgreesWithTheLibraryReader) {
  const std::vector<std::string> texts = {
      R"({"b":1,"a":[true,false,null],"c":{"d":"e"}})", "[]", "{}", " \t\r\n[1] \n", "\"just text\"", "7",
      // numbers: signed only with a minus, large ones as floats, exact conversion of decimals
      "[0,-0,-0.0,5,-5,4294967295,4294967296,-2147483648,-2147483649,9223372036854775807,-9223372036854775808]",
      "[18446744073709551615,18446744073709551616,-9223372036854775809,1e2,1E-2,0.1,2.2250738585072011e-308]",
      "[1e-400,123456789012345678901234567890,0.30000000000000004,1.7976931348623157e308]",
      "1e400", "-1e309", "01", "1.", ".5", "+1", "-", "0x10", "NaN", "Infinity", "[1,]", "{\"a\":1,}",
      // repeated keys: first place, last value (small and large objects)
      R"({"a":1,"b":2,"a":3})",
      R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":"again","k17":17})",
      // text: escapes, surrogate pairs, and what is not UTF-8
      R"(["\u00e9\ud834\udd1e\n\t\"\\\/\b\f\r\u0000"])", "[\"\xc3\xa9\xf0\x9d\x84\x9e\"]", R"(["\ud800"])",
      R"(["\udc00"])", R"(["\ud800x"])", R"(["\ud800\u0041"])", "[\"\xed\xa0\x80\"]", "[\"\xc0\xaf\"]",
      "[\"\xff\"]", "[\"\xf4\x90\x80\x80\"]", "[\"tab\there\"]",
      // the same past a long plain run, cut short, and in member names
      "[\"abcdefghijklmnop\xf0\x9f\x98\x80qrstuvwxyz\xc3\xa9\"]", "[\"abcdefghijklmnop\xe9\"]", "[\"abcdefgh\xc3\"]",
      "[\"\xe2\x82\"]", "{\"caf\xc3\xa9\":1}", "{\"caf\xe9\":1}", "{\"abcdefghijklmnopq\xed\xbf\xbf\":1}", "[\"a\nb\"]", R"(["\x"])", R"(["\u12"])",
      // the byte order mark is skipped; NUL bytes and trailing text are refused
      "\xEF\xBB\xBF{\"bom\":1}", std::string("{}\0", 3), std::string("[\"a\0b\"]", 7), "{} x", "[1] [2]", "",
      "   ", "{\"a\" 1}", "{1:2}", "[1 2]", "tru", "nulls", "{\"a\":1}}", "[[[]]", "\"unterminated",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Json library = Json::parse(text.begin(), text.end(), nullptr, false);
    const Json ours = json::try_parse(text);
    ASSERT_EQ(ours.is_discarded(), library.is_discarded());
    if (library.is_discarded()) {
      EXPECT_THROW(json::parse(text), Json::exception);
    } else {
      expect_identical(ours, library);
      expect_identical(json::parse(text), library);
    }
  }
}

TEST(JsonRead, DeepNestingIsRefusedNotACrash) {
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_FALSE(json::try_parse(nested(512)).is_discarded());
  EXPECT_TRUE(json::try_parse(nested(513)).is_discarded());
  EXPECT_TRUE(json::try_parse(nested(200000)).is_discarded());
  EXPECT_THROW(json::parse(nested(100000)), Json::parse_error);
  EXPECT_TRUE(json::try_parse(std::string(100000, '{')).is_discarded());
}

TEST(JsonRead, ModSimulatorBatchesReadAsTheLibraryReadsThem) {
  tools::ModSim sim({.seed = 11, .battle_ships = 2});
  for (const Json& batch : {sim.login_dump(400), sim.incremental(30)}) {
    const std::string text = batch.dump(2);
    expect_identical(json::parse(text), Json::parse(text));
  }
}

}  // namespace
// RapidJSON 1.1's own number conversion overflows while rounding some long numbers: these read as
// large negative values (-2.0e264 for the first) before numbers were converted as the library does
// (and a zero with an exponent went through undefined behaviour on the way).
TEST(JsonRead, NumbersReadAsTheLibraryReadsThem) {
  for (const char* text : {"184467440737095516159", "0e74", "[-0.0e-5]", "[18446744073709551615.9]", "{\"a\": 0.184467440737095516159}",
                           "18446744073709551615", "18446744073709551616", "-9223372036854775808",
                           "-9223372036854775809", "-0", "1e-400", "0.1", "123456789012345678901234567890"}) {
    SCOPED_TRACE(text);
    expect_identical(json::parse(text), Json::parse(text));
    expect_identical(json::try_parse(text), Json::parse(text));
  }
  // Too large for a double: refused, as the library refuses it.
  for (const char* text : {"1e400", "[-1e400]"}) {
    EXPECT_TRUE(json::try_parse(text).is_discarded()) << text;
    EXPECT_THROW(json::parse(text), Json::exception) << text;
  }
}

// Text the fast reader refuses before it reaches its depth limit goes to the library's reader,
// which has no limit of its own: deep nesting there is refused too, not read.
TEST(JsonRead, DeepNestingBehindTextTheFastReaderRefusesIsRefusedToo) {
  const auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  for (const std::string& text : {"[1e400, " + nested(200000) + "]", "{\"a\": 1e400, \"b\": " + std::string(100000, '{') + "}",
                                  "[\"\\udc00\", " + nested(100000) + "]"}) {
    EXPECT_TRUE(json::try_parse(text).is_discarded()) << text.substr(0, 40);
    EXPECT_THROW(json::parse(text), Json::exception) << text.substr(0, 40);
  }
}

}  // namespace quenlow
