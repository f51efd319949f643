// Every sentence the views write for the player, over the sample catalog and the sample account the
// demo is seeded with: no doubled words or articles, no fallback placed after words that already say
// it, no bare job numbers or "(lvl 0)", no stray spaces. Each offending text is reported with the view
// and the place in its reply it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "model/mission_graph.h"
#include "model/names.h"
#include "model/snapshot.h"
#include "model_fixture.h"
#include "receiver/merge.h"
#include "views/missions/choices.h"
#include "views/missions/completion.h"
#include "views/guide/guide.h"
#include "views/overview/jobs.h"
#include "views/missions/missions.h"
#include "views/overview/overview.h"
#include "views/research/research.h"
#include "views/station/station.h"
#include "views/missions/whats_next.h"
#include "views/officers/officers.h"

namespace quenlow::testing {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ASCII letters and the apostrophe; other characters (dots, dashes, arrows) part words.
bool word_char(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '\''; }

struct Word {
  std::string text;  // lower case
  size_t begin, end;
};

// The runs of letters (numbers are not words), in order.
std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> out;
  for (size_t i = 0; i < text.size();) {
    if (!word_char(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && (word_char(text[j]) || (text[j] == '-' && j + 1 < text.size() && word_char(text[j + 1]))))
      ++j;
    out.push_back({lowered(text.substr(i, j - i)), i, j});
    i = j;
  }
  return out;
}

bool is_article(const std::string& w) { return w == "the" || w == "a" || w == "an"; }

// What is wrong with one text, each fault as a short phrase; empty when it reads right.
std::vector<std::string> faults_of(std::string_view text) {
  std::vector<std::string> out;
  const std::vector<Word> words = words_of(text);
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string_view gap = text.substr(words[i].end, words[i + 1].begin - words[i].end);
    if (gap.empty() || gap.find_first_not_of(' ') != std::string_view::npos) continue;
    if (words[i].text == words[i + 1].text)
      out.push_back("doubled word \"" + std::string(text.substr(words[i].begin, words[i + 1].end - words[i].begin)) + "\"");
    else if (is_article(words[i].text) && is_article(words[i + 1].text))
      out.push_back("doubled article \"" + std::string(text.substr(words[i].begin, words[i + 1].end - words[i].begin)) +
                    "\"");
  }
  // "Collect · Collect": a label joined with an identical one.
  constexpr std::string_view dot = " \u00b7 ";
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t at = text.find(dot, start);
    std::string part = lowered(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    parts.push_back(std::move(part));
    if (at == std::string_view::npos) break;
    start = at + dot.size();
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (!parts[i].empty() && parts[i] == parts[i + 1]) out.push_back("the same part twice around \" \u00b7 \"");

  const std::string low = lowered(text);
  if (low.find("(lvl 0)") != std::string::npos) out.push_back("\"(lvl 0)\"");
  if (low.find("the planet the") != std::string::npos) out.push_back("\"the planet the\"");
  // A timer is named after its kind; the sample account's timers are all of kinds the app knows.
  const std::string_view bare = "Job ";
  for (size_t at = text.find(bare); at != std::string_view::npos; at = text.find(bare, at + 1))
    if (at + bare.size() < text.size() && std::isdigit(static_cast<unsigned char>(text[at + bare.size()])))
      out.push_back("a bare number for a name (\"Job ...\")");
  for (size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1)) {
    const size_t close = text.find_first_not_of(' ', at + 1);
    if (close != std::string_view::npos && text[close] == ')') out.push_back("empty parentheses");
  }
  if (text.find("  ") != std::string_view::npos) out.push_back("two spaces in a row");
  if (text.find(" ,") != std::string_view::npos) out.push_back("a space before a comma");
  for (size_t at = text.find(" ."); at != std::string_view::npos; at = text.find(" .", at + 1))
    if (at + 2 >= text.size() || text[at + 2] != '.') out.push_back("a space before a full stop");
  return out;
}

TEST(PlayerText, ChecksCatchTheFaultsAndPassPlainSentences) {
  const struct {
    const char* text;
    std::vector<std::string> faults;
  } cases[] = {
      {"Warp to Aster (system level 10), fly to the planet Vesh (X 5, Y -3), tap it and choose View Missions.", {}},
      {"Destroy The Bright Echo.", {}},
      {"Ancient Ember: Ember Tide (lvl 12), Helper (lvl 1).", {}},  // a title and its subtitle may share a word
      {"Building: Refinery \u2192 L5 \u00b7 Collect the supplies", {}},
      {"Level 5 5 hostiles", {}},  // numbers are not words
      {"fly to the planet the marked planet", {"\"the planet the\""}},
      {"Destroy the The Bright Echo", {"doubled word \"the The\""}},
      {"Pick a the option", {"doubled article \"a the\""}},
      {"Collect \u00b7 Collect", {"the same part twice around \" \u00b7 \""}},
      {"Gather (lvl 0), Gather (lvl 0)", {"\"(lvl 0)\""}},
      {"Job 4", {"a bare number for a name (\"Job ...\")"}},
      {"Helper () and more", {"empty parentheses"}},
      {"until you complete A.  Once", {"two spaces in a row"}},
      {"Parsteel , Tritanium .", {"a space before a comma", "a space before a full stop"}},
      {"Officer officer", {"doubled word \"Officer officer\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(faults_of(c.text), c.faults) << c.text;
}

// The sample catalog and account (the demo's generators, at the small scale) in a temporary data
// folder, made once for the suite.
class PlayerTextWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path shipped = paths::get().APP_DIR / "dashboard";
    dirs_ = std::make_unique<ModelDirs>();
    const tools::CatalogGenOptions catalog{};  // small scale, seed 1
    tools::generate_catalog_local(dirs_->paths().CATALOG, catalog);
    // The shipped storyline triggers and curated gates, so their texts are read as the app reads them.
    for (const char* name : {"storyline_triggers.json", "mission_gates.json"})
      if (fs::exists(shipped / name)) fs::copy_file(shipped / name, dirs_->dashboard(name));

    tools::ModSim sim(tools::ModSimOptions::for_catalog(catalog));
    Json state = receiver::empty_state();
    receiver::merge(state, sim.login_dump(5000));
    for (int i = 0; i < 12; ++i) receiver::merge(state, sim.incremental(20));
    state_ = std::make_shared<const Json>(std::move(state));
    now_ = sim.now();
  }
  static void TearDownTestSuite() {
    state_.reset();
    dirs_.reset();
  }

  // The account's snapshot, with one gate the player reported: the first mission offered in a system
  // waits for the last mission of the catalog.
  static data::Snapshot snapshot() {
    Json gates = Json::array();
    const data::CatalogPtr cat = data::catalog();
    std::optional<int64_t> offered, last;
    for (const Json& m : cat->missions) {
      const auto id = data::as_int(json::field(m, "id"));
      if (!id) continue;
      const Json& ps = json::field(m, "pickup_systems");
      if (!offered && ps.is_array() && !ps.empty()) offered = id;
      last = id;
    }
    if (offered && last && *offered != *last) gates.push_back({{"mission", *offered}, {"requires", *last}});
    data::Snapshot snap = data::snapshot_for(state_, nullptr, std::make_shared<const Json>(std::move(gates)));
    snap.now = now_;
    return snap;
  }

  struct Offence {
    std::string where, text;
    std::vector<std::string> faults;
  };

  // Walks every string of a view's reply (member names are not text).
  static void walk(const Json& value, const std::string& where, std::vector<Offence>& out) {
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      if (auto faults = faults_of(text); !faults.empty()) out.push_back({where, text, std::move(faults)});
    } else if (value.is_array()) {
      for (size_t i = 0; i < value.size(); ++i) walk(value[i], where + "/" + std::to_string(i), out);
    } else if (value.is_object()) {
      for (const auto& [key, member] : value.items()) walk(member, where + "/" + key, out);
    }
  }

  static inline std::unique_ptr<ModelDirs> dirs_;
  static inline std::shared_ptr<const Json> state_;
  static inline int64_t now_ = 0;
};

TEST_F(PlayerTextWorld, EveryViewReadsRight) {
  const data::Snapshot snap = snapshot();
  const data::Catalog& cat = snap.cat();
  guide::GuideContext ctx(snap);

  std::vector<std::pair<std::string, Json>> replies;
  auto add = [&](std::string where, auto&& make) {
    try {
      replies.emplace_back(std::move(where), make());
    } catch (const std::exception& e) {
      ADD_FAILURE() << where << " threw: " << e.what();
    }
  };

  std::vector<int64_t> missions;
  std::set<int64_t> task_types;
  for (const Json& m : cat.missions)
    if (auto id = data::as_int(json::field(m, "id"))) {
      missions.push_back(*id);
      if (const Json* detail = cat.detail(*id))
        data::each_task(*detail, [&](const std::string&, const Json& task) {
          if (auto type = data::as_int(json::field(task, "type"))) task_types.insert(*type);
        });
    }
  // Every kind of task the sample catalog makes has its steps and help read.
  EXPECT_EQ(task_types, (std::set<int64_t>{2, 3, 4, 5, 6, 8, 9, 10, 12, 14, 16, 17, 18, 19, 20, 22, 23, 26, 27, 28, 29}));
  EXPECT_FALSE(choices::choice_ids(cat)->empty());
  for (int64_t mid : missions) {
    add(fmt::format("guide steps of mission {}", mid), [&] { return guide::guide_steps(ctx, mid); });
    add(fmt::format("mission detail {}", mid), [&] { return data::mission_detail(snap, mid); });
  }
  for (int64_t mid : *choices::choice_ids(cat)) {
    add(fmt::format("story choice {}", mid), [&] { return choices::mission_choice(snap, mid); });
    add(fmt::format("story choice brief {}", mid), [&] { return choices::choice_brief(snap, mid); });
  }
  add("mission list", [&] { return *data::mission_list(snap, 0, 3); });
  add("what's next", [&] { return *data::whats_next(snap, 3); });
  add("completion", [&] { return *data::completion(snap); });
  add("station", [&] { return *data::station(snap); });
  add("next Ops level", [&] { return data::next_ops(snap); });
  add("Ops path", [&] { return data::ops_path(snap, snap.account->ops + 3); });
  add("Ops goal", [&] { return guide::ops_goal(ctx); });
  add("overview", [&] { return data::overview(snap); });
  add("timers", [&] { return data::jobs(snap); });
  add("officers", [&] { return *data::officers(snap); });
  const auto research = data::research(snap, static_cast<double>(now_));
  add("research", [&] { return *research; });
  for (const Json& node : (*research)["nodes"]) {
    const int64_t id = node["id"].get<int64_t>();
    add(fmt::format("research project {}", id), [&] { return data::research_project(snap, id, static_cast<double>(now_)); });
    add(fmt::format("research path to {}", id), [&] { return guide::research_path(ctx, Json(id), true); });
  }
  for (const Json& r : cat.resources)
    if (auto rid = data::as_int(json::field(r, "id"))) {
      const auto held = ctx.res.find(*rid);
      const double need = (held == ctx.res.end() ? 0 : held->second) + 1000;
      add(fmt::format("resource help {}", *rid), [&] { return guide::resource_help(ctx, *rid, std::nullopt); });
      add(fmt::format("resource help {} short of {}", *rid, need), [&] { return guide::resource_help(ctx, *rid, need); });
    }

  std::vector<Offence> offences;
  for (const auto& [where, reply] : replies) walk(reply, where + " ", offences);
  // What was read holds the sentences of the builders that have gone wrong before: replies of
  // nothing would pass every check.
  std::string all;
  for (const auto& [where, reply] : replies) all += reply.dump() + "\n";
  for (const char* phrase : {"Missions that reward it", "fly to the planet", "Also offered at", "tap the planet",
                             "tap the marked planet", "Destroy The ", "Destroy the ", "Building: ", "Research: ",
                             "Received automatically", "Complete any", "Your "})
    EXPECT_NE(all.find(phrase), std::string::npos) << phrase;

  // One report per text and fault; the first place it was seen, and how often.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, size_t>> seen;
  for (const Offence& o : offences)
    for (const std::string& fault : o.faults) {
      auto [it, fresh] = seen.try_emplace({fault, o.text}, o.where, 0);
      ++it->second.second;
    }
  for (const auto& [what, first] : seen)
    ADD_FAILURE() << what.first << " in \"" << what.second << "\"\n  from " << first.first
                  << (first.second > 1 ? fmt::format(" (and {} more places)", first.second - 1) : "");
}

}  // namespace
}  // namespace quenlow::testing
