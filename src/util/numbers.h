// Numbers as the player reads them: comma-grouped whole numbers, the six-digit general form,
// the shortest general form and short amounts with K, M, B and T.
#pragma once

#include <cstdint>
#include <string>

#include "util/json.h"

namespace quenlow::numbers {

// A whole number with a comma between groups of three digits: 1500 -> "1,500", -1234567 -> "-1,234,567".
std::string thousands(int64_t value);
// The same for a number that may carry a fraction: rounded to the nearest whole number first.
std::string thousands(double value);

// Six significant digits, trailing zeros and a trailing point dropped, exponent form when the
// decimal exponent is below -4 or at least 6 (2.5 -> "2.5", 1234567.0 -> "1.23457e+06").
std::string general(double value);

// The shortest text that reads back as the same number, without a fraction for whole values
// (12.5 -> "12.5", 100.0 -> "100", 0.1 -> "0.1").
std::string shortest(double value);

// A display number: whole numbers with thousands separators, any other number in the general form.
std::string display(double value);
// The same for a JSON value: numbers as above, text unchanged, anything else as compact JSON.
std::string display(const Json& value);

// A short amount: the number divided by the largest of T, B, M and K it reaches, with three
// significant digits and no trailing zeros, followed by the letter (1250000 -> "1.25M"); a value that
// rounds to 1000 of a unit moves to the next unit (999500 -> "1M"). Below 1000 the whole number with
// any fraction dropped (999.9 -> "999").
std::string short_amount(double value);

}  // namespace quenlow::numbers
