/*
 * Formats numbers as text for a reader: grouped whole numbers, six-digit and shortest forms, and
 * amounts with a unit letter. The double form of display sends whole values to thousands and
 * fractions to general. The other public functions that take a double leave infinities and NaN to
 * general, which spells them out itself. No state is kept between calls.
 */
#include "util/numbers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace quenlow::numbers {

namespace {

// Takes bare digits; thousands adds the sign itself. A comma goes in wherever the digits left are
// a multiple of three: with "1234567" that is at i = 1 (6 left) and i = 4 (3 left).
std::string group(std::string digits) {
  std::string out;
  const size_t n = digits.size();
  out.reserve(n + n / 3);
  for (size_t i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// printf's %.Ng: the same rounding and trimming as the general format everywhere else.
std::string printf_g(double value, int digits) {
  std::array<char, 64> buf{};
  std::snprintf(buf.data(), buf.size(), "%.*g", digits, value);
  return buf.data();
}

}  // namespace

std::string thousands(int64_t value) {
  if (value < 0) {
    // The magnitude of the smallest int64 doesn't fit an int64; go through unsigned.
    const uint64_t mag = static_cast<uint64_t>(-(value + 1)) + 1;
    return "-" + group(std::to_string(mag));
  }
  return group(std::to_string(value));
}

std::string thousands(double value) {
  if (!std::isfinite(value)) return general(value);
  const double r = std::round(value);
  // Casting a double outside the int64 range is undefined, so the limit sits just below 2^63
  // (about 9.223e18).
  if (std::fabs(r) >= 9.2e18) return general(value);
  return thousands(static_cast<int64_t>(r));
}

std::string general(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return printf_g(value, 6);
}

std::string shortest(double value) {
  if (!std::isfinite(value)) return general(value);
  if (std::floor(value) == value && std::fabs(value) < 1e16) return fmt::format("{}", static_cast<int64_t>(value));
  return fmt::format("{}", value);
}

std::string display(double value) {
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.2e18) return thousands(value);
  return general(value);
}

std::string display(const Json& value) {
  if (value.is_number_integer()) return thousands(value.get<int64_t>());
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    return u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? thousands(static_cast<int64_t>(u))
                                                                           : group(std::to_string(u));
  }
  if (value.is_number_float()) return display(value.get<double>());
  if (value.is_string()) return value.get<std::string>();
  return json::compact(value);
}

std::string short_amount(double value) {
  if (!std::isfinite(value)) return general(value);
  if (value < 0) return "-" + short_amount(-value);
  static constexpr std::array<std::pair<double, char>, 4> units{
      {{1e3, 'K'}, {1e6, 'M'}, {1e9, 'B'}, {1e12, 'T'}}};
  if (value < 1e3) return fmt::format("{}", static_cast<int64_t>(value));
  // Values under 1000 have already returned, so the walk down stops at K at the latest and u can't
  // wrap below zero.
  size_t u = units.size() - 1;
  while (value < units[u].first) --u;
  for (; u < units.size(); ++u) {
    const double scaled = value / units[u].first;
    // 999900 scales to 999.9, which prints as "1e+03"; the loop moves on to M, where 0.9999 gives
    // "1M".
    const std::string text = printf_g(scaled, 3);
    // 999.5 of a unit rounds to 1000 of it: that is 1 of the next unit (unless there is none).
    if (std::strtod(text.c_str(), nullptr) >= 1000.0 && u + 1 < units.size()) continue;
    // Only T gets here with an exponent, having no next unit: 1.234e15 scales to 1234, prints as
    // "1.23e+03" and is rewritten as "1234T".
    if (text.find('e') != std::string::npos) return fmt::format("{:.0f}{}", scaled, units[u].second);
    return text + units[u].second;
  }
  return fmt::format("{:.0f}T", value / 1e12);  // not reached
}

}  // namespace quenlow::numbers
