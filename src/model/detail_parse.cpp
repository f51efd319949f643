#include "model/detail_parse.h"

#include <stdexcept>

namespace quenlow::data {

Json parse_mission_detail(std::string_view text) {
  Json value = json::parse(text);
  if (!value.is_object()) throw std::runtime_error("not a JSON object");
  return value;
}

}  // namespace quenlow::data
