// The compact text of state.json, re-assembled from cached pieces so a small batch into a large
// state re-serialises only the records it touched. The result is byte-for-byte json::compact(state).
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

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
  // Each returns its cached section, brought up to date.
  const std::string& record_section(const std::string& type, const Json& object, const MergeTrace* trace);
  const std::string& other_section(const std::string& name, const Json& value, const MergeTrace* trace);

  // One record type's pieces ("\"key\":{...}") in the object's order, and where each key sits. A
  // merge changes records in place, appends new keys at the end and rarely deletes one, so a batch
  // re-serialises only what it touched and the section is re-joined without looking up every key.
  struct RecordPieces {
    std::vector<std::string> pieces;
    std::unordered_map<std::string, size_t> position;
  };

  bool primed_ = false;
  size_t last_size_ = 0;
  std::unordered_map<std::string, std::string> record_sections_;  // type -> {"key":{...},...}
  std::unordered_map<std::string, std::string> other_sections_;   // name -> its compact value
  std::unordered_map<std::string, RecordPieces> record_texts_;  // by type
  // array name in `other` -> the compact text of each element, in order
  std::unordered_map<std::string, std::deque<std::string>> element_texts_;
};

}  // namespace quenlow::receiver
