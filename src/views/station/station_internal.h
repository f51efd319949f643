// Small helpers shared by the station's source files.
#pragma once

#include <cmath>
#include <optional>

#include "util/json.h"

namespace quenlow::data::station_detail {

// A whole amount as a JSON integer, anything else as it is (amounts are often stored as floats).
Json station_number(double value);
// The value when it is a JSON number.
std::optional<double> json_number(const Json& value);

}  // namespace quenlow::data::station_detail
