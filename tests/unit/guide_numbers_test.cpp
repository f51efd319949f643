// Display numbers and token names.
#include <gtest/gtest.h>

#include <limits>

#include "util/numbers.h"
#include "views/guide/guide.h"

namespace quenlow {
namespace {

// Pins down the text forms of numbers shown to the player and the reading of token names such as
// "1M Dilithium Token". The cases sit in tables that loop through one check, and the failure
// message carries the value or name, so a broken case can be told from its neighbours. The tests
// use no catalog or account and can run in any order.
TEST(GuideNumbers, ShortAmounts) {
  // Three significant digits, rounded, once a unit applies: 12345 gives 12.3K. Below 1000 the
  // fraction is cut, so 999.9 stays 999. 999500 would round to 1000K and so moves up to 1M, while
  // 999499 stays 999K. T is the last unit, hence 2000T.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},          {7, "7"},           {999.9, "999"},       {1000, "1K"},       {1250000, "1.25M"},
      {805e9, "805B"},   {16.13e9, "16.1B"}, {999500, "1M"},       {999499, "999K"},   {150000, "150K"},
      {1.5e12, "1.5T"},  {12345, "12.3K"},   {100e6, "100M"},      {2e15, "2000T"},    {-1250000, "-1.25M"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers::short_amount(c.value), c.text) << c.value;
}

TEST(GuideNumbers, WholeGeneralAndShortestForms) {
  EXPECT_EQ(numbers::thousands(int64_t{0}), "0");
  EXPECT_EQ(numbers::thousands(int64_t{999}), "999");
  EXPECT_EQ(numbers::thousands(int64_t{1500}), "1,500");
  EXPECT_EQ(numbers::thousands(int64_t{-1234567}), "-1,234,567");
  // The magnitude of the smallest int64_t does not fit in an int64_t, so a version that simply
  // negates the value would overflow here.
  EXPECT_EQ(numbers::thousands(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
  // A double is rounded to the nearest whole number here, not cut as in short_amount.
  EXPECT_EQ(numbers::thousands(2500.6), "2,501");

  EXPECT_EQ(numbers::general(2.5), "2.5");
  // Six significant digits, with an exponent once the number is too large or too small for them,
  // as printf's %g does.
  EXPECT_EQ(numbers::general(1234567.0), "1.23457e+06");
  EXPECT_EQ(numbers::general(0.00001), "1e-05");
  EXPECT_EQ(numbers::general(100.0), "100");

  // The fewest digits that still read back as the same double, with no ".0" on whole numbers.
  EXPECT_EQ(numbers::shortest(12.5), "12.5");
  EXPECT_EQ(numbers::shortest(100.0), "100");
  EXPECT_EQ(numbers::shortest(0.1), "0.1");
  EXPECT_EQ(numbers::shortest(-3.0), "-3");

  EXPECT_EQ(numbers::display(1500.0), "1,500");
  EXPECT_EQ(numbers::display(2.5), "2.5");
  EXPECT_EQ(numbers::display(Json(1234567)), "1,234,567");
  EXPECT_EQ(numbers::display(Json(0.125)), "0.125");
  EXPECT_EQ(numbers::display(Json("text")), "text");
}

TEST(GuideTokens, NamesAndUnits) {
  // A token name is a number, an optional unit letter, one space, the resource and " Token".
  // per_piece is the number times its unit, so 100K is 100 * 1,000. The resource may itself hold
  // spaces, as Raw Ore does.
  const struct {
    const char* name;
    bool token;
    const char* resource;
    double per_piece;
  } cases[] = {
      {"1M Dilithium Token", true, "Dilithium", 1e6},
      {"100K Parsteel Token", true, "Parsteel", 1e5},
      {"5 Latinum Token", true, "Latinum", 5},
      {"2B Raw Ore Token", true, "Raw Ore", 2e9},
      {"3T Data Token", true, "Data", 3e12},
      {"10X Parsteel Token", false, "", 0},   // not a unit letter
      {"Dilithium Token", false, "", 0},      // no amount
      {"1M Dilithium Tokens", false, "", 0},  // not the suffix
      {"1M Token", false, "", 0},             // no resource
      {"1MDilithium Token", false, "", 0},    // no space
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    const auto t = guide::parse_token(c.name);
    ASSERT_EQ(t.has_value(), c.token) << c.name;
    if (!t) continue;
    EXPECT_EQ(t->resource, c.resource) << c.name;
    EXPECT_EQ(t->per_piece, c.per_piece) << c.name;
  }
  // A zero character means no unit letter and counts as 1; an unknown letter gives 0.
  const std::pair<char, double> units[] = {{0, 1}, {'K', 1e3}, {'M', 1e6}, {'B', 1e9}, {'T', 1e12}, {'Q', 0}};
  for (const auto& [unit, factor] : units) EXPECT_EQ(guide::unit_factor(unit), factor) << unit;
}

}  // namespace
}  // namespace quenlow
