// The research detail files, the project descriptions and tree names, and the buff formatter.
#include <cmath>

#include <fmt/format.h>

#include "model/catalog_files.h"
#include "model/catalog_memo.h"
#include "util/numbers.h"
#include "views/research/research.h"

namespace quenlow::data {

namespace fs = std::filesystem;
using json::field;

namespace {

// Runs at most once per successful load, through the memo in _research_details. The memo takes a
// plain function of the catalog, so the folder name is fixed here.
ResearchDetails load_details(const Catalog& cat) { return read_detail_folder(cat, "research"); }

struct ResearchTexts {
  NameMap descriptions, trees;
};

// A missing translations file leaves both maps empty, so lookups find nothing and the call still
// succeeds. Both maps come from one read of the same table.
ResearchTexts load_texts(const Catalog& cat) {
  ResearchTexts out;
  const auto table = read_catalog_json(cat, fs::path("translations") / "research.json");
  if (!table) return out;
  out.descriptions = translation_lookup(*table, "research_project_description");
  out.trees = translation_lookup(*table, "research_tree_name");
  return out;
}

std::shared_ptr<const ResearchTexts> texts(const Catalog& cat) {
  static CatalogMemo<ResearchTexts> memo(load_texts);
  return memo.get(cat);
}

}  // namespace

std::shared_ptr<const ResearchDetails> _research_details(const Catalog& cat) {
  static CatalogMemo<ResearchDetails> memo(load_details);
  return memo.get(cat);
}

std::shared_ptr<const NameMap> _research_descriptions(const Catalog& cat) {
  // Aliasing shared_ptr: it points at one map but shares ownership of the whole ResearchTexts, so
  // the map stays valid for as long as a caller holds the result. _tree_names does the same with
  // the other map.
  auto all = texts(cat);
  return std::shared_ptr<const NameMap>(all, &all->descriptions);
}

std::shared_ptr<const NameMap> _tree_names(const Catalog& cat) {
  auto all = texts(cat);
  return std::shared_ptr<const NameMap>(all, &all->trees);
}

// Levels count from 1 and `values` from 0, so level 3 reads values[2], and level 3 of a two-entry
// list gives null. Level 0 has to be turned away before the subtraction, which would otherwise
// index far outside the list.
Json _buff_value(const Json& detail, int64_t level) {
  const Json& buffs = field(detail, "buffs");
  if (!buffs.is_array() || buffs.empty() || level <= 0) return nullptr;
  const Json& buff = buffs.front();
  const Json& values = field(buff, "values");
  if (!values.is_array() || static_cast<uint64_t>(level) > values.size()) return nullptr;
  const Json& value = field(values[static_cast<size_t>(level - 1)], "value");
  if (!value.is_number()) return nullptr;
  const double v = value.get<double>();
  const Json& pct = field(buff, "value_is_percentage");
  if (pct.is_boolean() && pct.get<bool>()) {
    // Small values are fractions (0.05 is 5%); larger ones are already percentages.
    if (std::fabs(v) < 5) {
      // One decimal, with a trailing ".0" cut: 0.125 becomes "12.5%" and 0.05 goes through "5.0"
      // to "5%". A tiny negative such as -0.0001 rounds to "-0.0" and is cut to "-0", hence the
      // extra test.
      std::string text = fmt::format("{:.1f}", v * 100);
      if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
      if (text == "-0") text = "0";
      return text + "%";
    }
    return numbers::general(v) + "%";
  }
  return numbers::display(value);
}

}  // namespace quenlow::data
