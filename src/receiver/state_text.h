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
  // pieces are serialised again; without one (or after reset) everything is. The text stays valid
  // until the next call: its buffer is reused, as a large state's text is rebuilt on every batch.
  const std::string& build(const Json& state, const MergeTrace* trace);
  void reset();

 private:
  // Where a section's text sat in the previous text; an untouched section is copied from there.
  struct Span {
    size_t at = 0;
    size_t size = 0;
  };
  using Spans = std::unordered_map<std::string, Span>;

  // Each appends its section to out_, copied from the previous text when the trace left it alone.
  void record_section(const std::string& type, const Json& object, const MergeTrace* trace, const Spans& previous);
  void other_section(const std::string& name, const Json& value, const MergeTrace* trace, const Spans& previous);
  // Appends the section's previous text when it has one; gives whether it did.
  bool copy_previous(const Spans& previous, const std::string& name);

  // Where each record's text ("\"key\":{...}") sits in its type's section, by the record's position
  // in the object, and each key's position. A merge changes records in place, appends new keys at
  // the end and rarely deletes one, so a batch re-serialises only the records it touched and copies
  // the text between them from the previous text in runs.
  struct RecordPieces {
    std::vector<size_t> at, size;  // offsets from the section's start
    std::unordered_map<std::string, size_t> position;
  };
  // Appends a record's piece to out_ and notes where it went.
  void write_piece(const std::string& key, const Json& value, size_t section, RecordPieces& into);
  // Appends the pieces [first, last) of `from`, whose section text starts at `text`, as one run.
  void copy_pieces(const RecordPieces& from, const char* text, size_t first, size_t last, size_t section,
                   RecordPieces& into);

  bool primed_ = false;
  std::string out_;   // the text being built, then the text last built
  std::string last_;  // the text built before out_
  Spans record_spans_, other_spans_;  // each section's place in out_
  std::unordered_map<std::string, RecordPieces> record_texts_;  // by type
  // array name in `other` -> the compact text of each element, in order
  std::unordered_map<std::string, std::deque<std::string>> element_texts_;
};

}  // namespace quenlow::receiver
