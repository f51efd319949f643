// The compact text of state.json, re-assembled from cached pieces so a small batch into a large
// state re-serialises only the records it touched. The result is byte-for-byte json::compact(state).
#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include "receiver/merge.h"
#include "util/json.h"

namespace quenlow::receiver {

class StateText {
 public:
  // The compact text of `state`. With a trace of the merges since the last call, only the touched
  // pieces are serialised again; without one (or after reset) everything is.
  std::string build(const Json& state, const MergeTrace* trace);
  void reset();

 private:
  std::string record_section(const std::string& type, const Json& object, const MergeTrace* trace);
  std::string other_section(const std::string& name, const Json& value, const MergeTrace* trace);

  bool primed_ = false;
  size_t last_size_ = 0;
  std::unordered_map<std::string, std::string> record_sections_;  // type -> {"key":{...},...}
  std::unordered_map<std::string, std::string> other_sections_;   // name -> its compact value
  // type -> key -> "\"key\":{...}"
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> record_texts_;
  // array name in `other` -> the compact text of each element, in order
  std::unordered_map<std::string, std::deque<std::string>> element_texts_;
};

}  // namespace quenlow::receiver
