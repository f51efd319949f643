// The officers view over a small hand-made catalog: ability texts, nicknames, rows and their order,
// shard missions, promotions, suggestions, crews, the credit plan and the loaders.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/hooks.h"
#include "model/tables.h"
#include "model_fixture.h"
#include "views/officers/officers.h"

namespace quenlow {
namespace {

using testing::tr;

// The view is expected to turn these ids into "Federation" and "Karvan", while an id it doesn't
// know, such as 12345, becomes "Neutral". KARVAN is above 2147483647, so a 32-bit signed int could
// not hold it.
constexpr int64_t FEDERATION = 2064723306, KARVAN = 4153667145;

// Builds an ability's values list: a bare number v becomes {"value": v}, while an object passes
// through unchanged so that a case can also give a chance. For example vals({0.1, 0.2}) gives
// [{"value": 0.1}, {"value": 0.2}].
Json vals(std::vector<Json> list) {
  Json out = Json::array();
  for (Json& v : list) out.push_back(v.is_object() ? v : Json{{"value", v}});
  return out;
}

// Ranks count from 1 and are clamped to the list: with 0.1, 0.2, 0.3, rank 2 takes 0.2, rank 0
// takes 0.1 and rank 9 takes 0.3. The rounding case uses 0.125 because it is exact in binary, so
// 12.5 is a true tie and must give 12, not 13.
TEST(OfficerAbilityText, FillsInTheValueAtTheRank) {
  const Json pct = {{"loca_id", 1}, {"values", vals({0.1, 0.2, 0.3})}};
  const struct {
    const char* what;
    Json ability;
    std::string text;
    int64_t rank;
    bool captain;
    std::string want;
  } cases[] = {
      {"the captain always takes the first value", pct, "By {0:0%}.", 3, true, "By 10%."},
      {"another ability takes its rank's value", pct, "By {0:0%}.", 2, false, "By 20%."},
      {"rank 0 reads as rank 1", pct, "By {0:0%}.", 0, false, "By 10%."},
      {"past the list: the last value", pct, "By {0:0%}.", 9, false, "By 30%."},
      {"a format with % scales by 100", {{"values", vals({0.25})}}, "{0:0.#%}", 1, false, "25%"},
      {"a half rounds to even", {{"values", vals({0.125})}}, "{0:0%}", 1, false, "12%"},
      {"a whole number gets separators", {{"values", vals({1500})}}, "{0}", 1, false, "1,500"},
      {"a whole float too, whatever the format", {{"values", vals({1500.0})}}, "{0:N0}", 1, false, "1,500"},
      {"a fraction in the general form", {{"values", vals({2.5})}}, "{0}", 1, false, "2.5"},
      {"value_type 0 uses value", {{"value_type", 0}, {"values", vals({Json{{"value", 3}, {"chance", 0.5}}})}},
       "{0}", 1, false, "3"},
      {"another value_type uses chance", {{"value_type", 1}, {"values", vals({Json{{"value", 3}, {"chance", 0.5}}})}},
       "{0:0%}", 1, false, "50%"},
      {"no values: a question mark", {{"values", Json::array()}}, "By {0:0%} and {0}.", 1, false, "By ? and ?."},
      {"values missing", Json::object(), "By {0}.", 1, true, "By ?."},
      {"the chosen key missing", {{"value_type", 2}, {"values", vals({4})}}, "By {0}.", 1, false, "By ?."},
      {"other placeholders stay", {{"values", vals({3})}}, "{0} and {1} and {10}", 1, false, "3 and {1} and {10}"},
      {"markup and line breaks go", {{"values", vals({1})}}, "<b>One</b>\n<color=#fff>{0}</color> \n", 1, false,
       "One 1"},
      {"a lone < stays", {{"values", vals({2})}}, "a < b by {0}", 1, false, "a < b by 2"},
      {"an unclosed placeholder stays", {{"values", vals({2})}}, "}{0}{0 and more", 1, false, "}2{0 and more"},
  };
  for (const auto& c : cases) {
    // The text goes in as the short description, with no name beside it, so the name that comes
    // back must be an empty string and not null.
    const data::AbilityText texts = {{"officer_ability_short_desc", c.text}};
    const Json got = data::_fmt_ability(c.ability, &texts, c.rank, c.captain);
    EXPECT_EQ(got["text"], c.want) << c.what;
    EXPECT_EQ(got["name"], "") << c.what;
  }
}

// The short description wins over the long one when both exist, and markup is removed from the
// name as well as from the text. Missing texts give empty strings.
TEST(OfficerAbilityText, PicksItsTexts) {
  const Json ability = {{"values", vals({5})}};
  const struct {
    const char* what;
    data::AbilityText texts;
    Json want;
  } cases[] = {
      {"the short text first",
       {{"officer_ability_name", "<b>Hunter</b>"}, {"officer_ability_short_desc", "Short {0}"},
        {"officer_ability_desc", "Long {0}"}},
       {{"name", "Hunter"}, {"text", "Short 5"}}},
      {"else the long one", {{"officer_ability_desc", "<i>Long</i>\n{0}"}}, {{"name", ""}, {"text", "Long 5"}}},
      {"no texts at all", {}, {{"name", ""}, {"text", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(data::_fmt_ability(ability, &c.texts, 1, false), c.want) << c.what;
  // A null pointer to the texts gives the same result as a table without entries.
  EXPECT_EQ(data::_fmt_ability(ability, nullptr, 1, false), (Json{{"name", ""}, {"text", ""}}));
  // A missing ability stays null instead of becoming an object with empty strings; the rows rely
  // on this to tell "no ability" from "ability without text".
  EXPECT_TRUE(data::_fmt_ability(Json(), nullptr, 1, true).is_null());
}

// A candidate is up to four words standing at the start of a sentence, directly before a verb such
// as "increases" or "heals". The most frequent candidate is chosen first and compared with the
// officer's name afterwards. So with "Damage" found twice and "Tamsy" once, "Damage" wins the
// count, fails the comparison, and the result is null, with no second try for "Tamsy".
TEST(OfficerNickname, OnlyANameThatSharesABeginningWithTheOfficers) {
  const struct {
    const char* what;
    std::string name;
    std::vector<std::string> descs;  // one ability each; "" for none
    Json want;
  } cases[] = {
      {"a nickname on the second line", "Tamsin Verrow", {"<b>Tamsin</b>\nTamsy increases damage."}, "Tamsy"},
      {"the family name alone is no nickname", "Tamsin Verrow", {"<b>Tamsin</b>\nVerrow increases damage."}, nullptr},
      {"a stat word is no nickname", "Tamsin Verrow", {"<b>Tamsin</b>\nDamage increases by 5%."}, nullptr},
      {"the full name is no nickname", "Tamsin Verrow", {"Tamsin Verrow increases damage."}, nullptr},
      {"the first line is never searched", "Tamsin Verrow", {"Tamsy increases damage.\nIt stacks."}, nullptr},
      {"a one-line text is searched", "Tamsin Verrow", {"Tamsy increases damage."}, "Tamsy"},
      {"after a comma and a blank", "Tamsin Verrow", {"x\nWhen hit, Tamsy heals the ship."}, "Tamsy"},
      {"after a full stop and blanks", "Tamsin Verrow", {"x\nFirst.  Tamsy gains 5."}, "Tamsy"},
      {"after a line break and blanks", "Tamsin Verrow", {"x\nOne.\n  Tamsy gains 5."}, "Tamsy"},
      {"never inside a sentence", "Tamsin Verrow", {"x\nwhen Tamsy heals the ship."}, nullptr},
      {"the verb ends at a word boundary", "Tamsin Verrow", {"x\nTamsy increasesx damage."}, nullptr},
      {"one space before the verb", "Tamsin Verrow", {"x\nTamsy  increases damage."}, nullptr},
      {"up to four words", "Tamsin Verrow", {"x\nCaptain Tamsy O'Verrow boosts it."}, "Captain Tamsy O'Verrow"},
      {"a fifth word spoils it", "Tamsin Verrow", {"x\nA B C Tamsy Verrow boosts it."}, nullptr},
      {"the most frequent wins", "Tamsin Verrow",
       {"x\nTams grants 1. Tamsy heals 2.", "x\nTamsy adds 3."}, "Tamsy"},
      {"a tie goes to the first found", "Tamsin Verrow", {"", "x\nTams grants 1.", "x\nTamsy adds 3."}, "Tams"},
      {"the most frequent must still pass", "Tamsin Verrow",
       {"x\nDamage increases 1. Damage increases 2. Tamsy heals 3."}, nullptr},
      {"short words never match", "Ara Holt", {"x\nArax gives 1."}, nullptr},
      {"a trailing full stop is ignored", "Dr. Tamsin", {"x\nDr. Tamsy deals 4."}, "Dr. Tamsy"},
      {"nothing found", "Tamsin Verrow", {"x\nIncreases damage by 5%."}, nullptr},
      {"no abilities", "Tamsin Verrow", {}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<data::AbilityText> texts;
    // An empty description still adds an entry, so that texts and descs keep the same indexes for
    // the loop that takes the pointers.
    for (const std::string& d : c.descs) texts.push_back(d.empty() ? data::AbilityText{} : data::AbilityText{{"officer_ability_desc", d}});
    std::vector<const data::AbilityText*> abilities;
    // The pointers are taken in a second loop, after texts has its final size: a push_back may
    // move the elements and would leave earlier pointers dangling. An empty description becomes a
    // null pointer, which officer_aka has to skip.
    for (size_t i = 0; i < texts.size(); ++i) abilities.push_back(c.descs[i].empty() ? nullptr : &texts[i]);
    EXPECT_EQ(data::officer_aka(c.name, abilities), c.want) << c.what;
  }
  // The short text stands in for a missing long one; tags go before the search.
  const data::AbilityText short_only = {{"officer_ability_short_desc", "<b>Tamsin</b>\n<i>Tamsy</i> deals 4."}};
  EXPECT_EQ(data::officer_aka("Tamsin Verrow", {&short_only}), "Tamsy");
}

// --- The view over a hand-made catalog ---
//
// Resources 1 Parsteel, 2 Federation Credits, 3 Karvan Credits. Officers:
//   1 Tamsin Verrow  Epic Command Federation, 3 ranks, abilities in its file (captain %, officer by rank, below decks
//                    by chance), nickname Tamsy
//   2 Orla Quennet   Uncommon Science Karvan, max_rank 0 (the file's 3 ranks count), abilities in the summary only
//   3 Gorim Vast     rarity 9, class 7, faction 12345: no file, max_rank 2 in the summary
//   4 (no name)      rarity null, no abilities, a file with empty ranks
struct Holding {
  // The order matters, since tests write holdings as {rank, level, shards}. Rank 0 means the
  // officer isn't owned, although shards may already be collected: {0, 0, 9} is an officer still
  // one shard short of the ten that Tamsin's first rank needs.
  int64_t rank, level, shards;
};

// Holds the catalog in memory until write() puts it on disk together with an account. A test
// changes files first, then calls write(), then view(); a change to files after write() has no
// effect until the next write().
class OfficerWorld {
 public:
  OfficerWorld() {
    auto& f = files.files;
    // A row finds its texts through loca_id: resource 2 has loca_id 102, and the text with id 102
    // names it "Federation Credits".
    f["summary/resource.json"] = Json::array(
        {Json{{"id", 1}, {"loca_id", 101}}, Json{{"id", 2}, {"loca_id", 102}}, Json{{"id", 3}, {"loca_id", 103}}});
    f["translations/materials.json"] =
        Json::array({tr(101, "resource_name", "Parsteel"), tr(102, "resource_name", "Federation Credits"),
                     tr(103, "resource_name", "Karvan Credits")});
    const Json captain = {{"loca_id", 1001}, {"values", vals({0.1, 0.2, 0.3})}};
    // Two values for three ranks, so that an officer at rank 3 has to fall back to the last one,
    // 200.
    const Json ability = {{"loca_id", 1002}, {"values", vals({100, 200})}};
    // With value_type 1 the chance counts, so the text must say 50%. The 9 is there to show a
    // mix-up: read as the value it would give 900%.
    const Json below = {{"loca_id", 1003}, {"value_type", 1}, {"values", vals({Json{{"value", 9}, {"chance", 0.5}}})}};
    // The rows stand in id order on purpose. The view has to sort them itself, and for an empty
    // account it gives 3, 1, 2, 4.
    f["summary/officer.json"] = Json::array({
        Json{{"id", 1}, {"loca_id", 201}, {"art_id", 11}, {"rarity", 4}, {"class", 1}, {"faction", FEDERATION},
             {"synergy_id", 7}, {"max_rank", 3}},
        Json{{"id", 2}, {"loca_id", 202}, {"art_id", nullptr}, {"rarity", 2}, {"class", 2}, {"faction", KARVAN},
             {"max_rank", 0}, {"ability", {{"loca_id", 1004}, {"values", vals({1, 2, 3})}}}},
        Json{{"id", 3}, {"loca_id", 203}, {"rarity", 9}, {"class", 7}, {"faction", 12345}, {"max_rank", 2},
             {"captain_ability", {{"loca_id", 1005}, {"values", Json::array()}}}},
        Json{{"id", 4}, {"loca_id", 204}},
    });
    // There is no text for 204, so officer 4 falls back to "Officer 4" until a test adds a name.
    f["translations/officer_names.json"] = Json::array(
        {tr(201, "officer_name", "Tamsin Verrow"), tr(202, "officer_name", "Orla Quennet"), tr(203, "officer_name", "Gorim Vast")});
    // The order of these entries matters: BadInputNeverBreaksIt replaces the one at index 4, the
    // filled text of 1002. The empty text of 1002 before it must not hide the filled one. The long
    // text of 1001 isn't displayed, but it is where the nickname "Tamsy" is found.
    f["translations/officer_buffs.json"] = Json::array({
        tr(1001, "officer_ability_name", "<b>Hunter</b>"),
        tr(1001, "officer_ability_short_desc", "Increases damage against <b>hostile</b> ships by {0:0%}."),
        tr(1001, "officer_ability_desc", "<b>Tamsin</b>\nTamsy increases damage against hostile ships by {0:0%}."),
        tr(1002, "officer_ability_short_desc", ""),
        tr(1002, "officer_ability_short_desc", "Adds {0} cargo when mining."),
        tr(1003, "officer_ability_desc", "Armada damage up {0:0%} for the armada."),
        tr(1004, "officer_ability_short_desc", "Hostile loot up by {0}."),
        tr(1005, "officer_ability_short_desc", "Shields up by {0:0%} when defending."),
    });
    // One entry of an officer's ranks. The shards and costs are what it takes to reach rank r,
    // while max_level is the level cap once the officer has it.
    auto rank = [](int64_t r, int64_t max_level, Json shards, Json costs) {
      Json e = {{"rank", r}, {"max_level", max_level}, {"costs", std::move(costs)}};
      // Null leaves the key out altogether, which must read as no shards needed; Orla's first rank
      // depends on it.
      if (!shards.is_null()) e["shards_required"] = std::move(shards);
      return e;
    };
    auto cost = [](int64_t rid, double amount) { return Json{{"resource_id", rid}, {"amount", amount}}; };
    // The promotion and credit tests count with these numbers: rank 2 takes 40 shards, 500
    // Parsteel and 50 Federation Credits, and level 10, the cap of rank 1, has to be reached
    // first.
    f["officer/1.json"] = {
        {"id", 1},
        {"ranks", Json::array({rank(1, 10, 10, Json::array({cost(1, 100)})),
                               rank(2, 20, 40, Json::array({cost(1, 500), cost(2, 50)})),
                               rank(3, 30, 80, Json::array({cost(1, 1000), cost(2, 100), cost(3, 20)}))})},
        {"captain_ability", captain},
        {"ability", ability},
        {"below_decks_ability", below}};
    // Rank 1 has neither shards nor costs, so Orla is ready to recruit in any account that doesn't
    // own her. That is the extra 1 in the expected counts of the promotion test.
    f["officer/2.json"] = {{"id", 2},
                           {"ranks", Json::array({rank(1, 10, nullptr, Json::array()),
                                                  rank(2, 15, 30, Json::array({cost(3, 40)})),
                                                  rank(3, 25, 60, Json::array({cost(3, 60), cost(2, 5)}))})}};
    // A file with an empty list of ranks must give max_rank 0 and no next step, and must not fail
    // the view.
    f["officer/4.json"] = {{"id", 4}, {"ranks", Json::array()}};
    // Missions that give shards of officer 1 (one of them nothing, one of them of an unknown officer).
    //   300 done lvl 5 (unlocks 306, which has no pickup: another path), 301 in the log lvl 9,
    //   302 lvl 30, 303 lvl 12, 308 lvl 20, 309 lvl 25 open; 304 lvl 15 behind 302; 305 special lvl 2;
    //   307 done lvl 3.
    struct M {
      int64_t id, level;
      // False leaves pickup_systems empty. Without a pickup, 305 shows as "special", while 306,
      // which another mission unlocks, isn't shown at all.
      bool pickup;
      // Ids of the missions this one unlocks, written as rewards of type 5 whose resource_id is a
      // mission id.
      std::vector<int64_t> unlocks;
      // A Json value rather than an integer, so that 303 can carry 1.0 and show that a float
      // amount is read too.
      Json shards;
    };
    // The six with the statuses active, available and special fill the list exactly, which leaves
    // the locked 304 to be cut off. Listed out of level order, so the view has to sort: 302 with
    // level 30 comes here before 303 with level 12.
    const std::vector<M> ms = {{300, 5, true, {306}, 5},  {301, 9, true, {}, 2},   {302, 30, true, {304}, 3},
                               {303, 12, true, {}, 1.0},  {304, 15, true, {}, 4},  {305, 2, false, {}, 6},
                               {306, 1, false, {}, 7},    {307, 3, true, {}, 8},   {308, 20, true, {}, 9},
                               {309, 25, true, {}, 10},   {310, 1, true, {}, 0}};
    Json summary = Json::array(), titles = Json::array();
    for (const M& m : ms) {
      Json rewards = Json::array();
      for (int64_t u : m.unlocks) rewards.push_back(Json{{"type", 5}, {"resource_id", u}, {"amount", 1}});
      // A reward of type 11 gives shards of the officer in resource_id. It comes after the
      // unlocks, so the reader can't rely on its being the first reward.
      rewards.push_back(Json{{"type", 11}, {"resource_id", 1}, {"amount", m.shards}});
      // Officer 99 isn't in the catalog; the reward must be passed over without adding a row or
      // failing.
      if (m.id == 310) rewards.push_back(Json{{"type", 11}, {"resource_id", 99}, {"amount", 3}});
      summary.push_back(Json{{"id", m.id},
                             {"recommeded_level", m.level},
                             {"faction", FEDERATION},
                             {"pickup_systems", m.pickup ? Json::array({10}) : Json::array()},
                             {"total_rewards", rewards}});
      titles.push_back(tr(m.id, "mission_title", "Mission at " + std::to_string(m.level)));
    }
    f["summary/mission.json"] = summary;
    f["translations/mission_titles.json"] = titles;
    // The system that the pickup_systems lists above refer to.
    f["summary/system.json"] = Json::array({Json{{"id", 10}, {"level", 5}}});
  }

  // Writes catalog and account: officer records, resources, completed and active missions.
  void write(const std::map<int64_t, Holding>& officers, const std::map<int64_t, double>& resources = {},
             const std::vector<Json>& extra_officer_records = {}) {
    // Files are written over what is there and nothing is deleted, so an entry set to null after
    // an earlier write() leaves the old file in place.
    files.write(dirs.paths().CATALOG);
    // Without this, a second write() in the same test could go on being answered from the catalog
    // loaded before it.
    data::forget_catalog();
    Json records = {{"officer", Json::object()}, {"resource", Json::object()}, {"mission", Json::object()},
                    {"active_mission", Json::object()}};
    for (const auto& [oid, h] : officers)
      records["officer"][std::to_string(oid)] = {{"oid", oid}, {"rank", h.rank}, {"level", h.level}, {"shard_count", h.shards}};
    // The keys x0, x1 and so on can't collide with the numeric ones above, so an odd record can
    // stand beside a good one for the same officer.
    for (size_t i = 0; i < extra_officer_records.size(); ++i) records["officer"]["x" + std::to_string(i)] = extra_officer_records[i];
    for (const auto& [rid, amount] : resources) records["resource"][std::to_string(rid)] = {{"rid", rid}, {"amount", amount}};
    // The mission records are the same for every account: 300 and 307 are done and 301 is active,
    // whatever the test passes in.
    for (int64_t mid : {300, 307}) records["mission"][std::to_string(mid)] = {{"mid", mid}};
    records["active_mission"]["301"] = {{"mid", 301}};
    const Json state = {{"updated_at", "2026-01-01T00:00:00+00:00"}, {"records", records},
                        {"other", {{"profile", {{"level", 20}}}}}};
    // Adds one more trailing space at each write, which JSON ignores. Writing the same state twice
    // thus gives files of different length, so the change can be seen even if both writes get the
    // same timestamp.
    testing::write_text(dirs.paths().STATE_FILE, json::compact(state) + std::string(++writes_, ' '));
  }

  // Takes a new snapshot at each call and computes the view with _officers; the test of the cached
  // result goes through data::officers instead.
  Json view() const { return data::_officers(data::take_snapshot()); }

  // Returns a reference into the view passed in, so the view must outlive it. Tests keep the view
  // in a variable, or use the row within the same expression.
  static const Json& row(const Json& view, int64_t id) {
    for (const Json& r : view["officers"])
      if (r["id"] == id) return r;
    // ADD_FAILURE records the failure but doesn't leave the function, so something must still be
    // returned; being static, this null value outlives the call.
    static const Json none;
    ADD_FAILURE() << "no row " << id;
    return none;
  }

  testing::ModelDirs dirs;
  // Public so that a test can change single entries before it calls write().
  testing::CatalogFiles files;

 private:
  // Number of writes so far, which is also the number of spaces added to the state file.
  int writes_ = 0;
};

// More of each resource than all ranks in this catalog cost together, so where it is used the
// costs never hold a promotion back.
const std::map<int64_t, double> kRich = {{1, 1e6}, {2, 1e4}, {3, 1e4}};

TEST(OfficersView, RowsOfAnEmptyAccount) {
  OfficerWorld w;
  w.write({});
  const Json view = w.view();
  ASSERT_EQ(view["officers"].size(), 4u);
  std::vector<int64_t> order;
  for (const Json& r : view["officers"]) order.push_back(r["id"].get<int64_t>());
  // Nobody is owned, so rank and level are equal and rarity decides: 9, then 4, then 2, and the
  // officer without a rarity last.
  EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2, 4})) << "by rarity (9 is the highest number)";

  const Json& tamsin = OfficerWorld::row(view, 1);
  EXPECT_EQ(tamsin["aka"], "Tamsy");
  EXPECT_EQ(tamsin["rarity"], "Epic");
  EXPECT_EQ(tamsin["class"], "Command");
  EXPECT_EQ(tamsin["faction"], "Federation");
  EXPECT_EQ(tamsin["captain"], (Json{{"name", "Hunter"}, {"text", "Increases damage against hostile ships by 10%."}}));
  EXPECT_EQ(tamsin["ability"]["text"], "Adds 100 cargo when mining.") << "rank 1 when not owned";
  EXPECT_EQ(tamsin["below_decks"]["text"], "Armada damage up 50% for the armada.");
  // For an officer not yet owned the next step is rank 1. The cap is 0 and the level is 0, so the
  // cap counts as reached and can't block recruiting.
  EXPECT_EQ(tamsin["next"], (Json{{"rank", 1}, {"shards_needed", 10}, {"level_cap", 0}, {"at_level_cap", true},
                                  {"costs", Json::array({Json{{"name", "Parsteel"}, {"need", 100}, {"have", 0}}})}}));
  EXPECT_FALSE(tamsin["promote_ready"]);

  const Json& gorim = OfficerWorld::row(view, 3);
  EXPECT_EQ(gorim["rarity"], "?");
  EXPECT_EQ(gorim["rarity_n"], 9);
  EXPECT_EQ(gorim["class"], "?");
  EXPECT_EQ(gorim["faction"], "Neutral");
  EXPECT_EQ(gorim["max_rank"], 2) << "from the summary; there is no file";
  // The summary's max_rank of 2 isn't enough for a next step: shards and costs come from the
  // detail file, and officer 3 has none.
  EXPECT_TRUE(gorim["next"].is_null());
  EXPECT_EQ(gorim["captain"]["text"], "Shields up by ? when defending.") << "no values: a question mark";
  EXPECT_TRUE(gorim["ability"].is_null());

  const Json& orla = OfficerWorld::row(view, 2);
  EXPECT_EQ(orla["max_rank"], 3) << "max_rank 0: the file's ranks count";
  EXPECT_EQ(orla["ability"]["text"], "Hostile loot up by 1.") << "from the summary";
  // A null art_id here and a missing synergy_id below both have to arrive as null.
  EXPECT_TRUE(orla["art"].is_null());
  EXPECT_TRUE(orla["synergy"].is_null());

  const Json& nameless = OfficerWorld::row(view, 4);
  EXPECT_EQ(nameless["name"], "Officer 4");
  EXPECT_EQ(nameless["rarity"], "?");
  // Gorim's unknown rarity keeps its number 9 beside the "?", but here there is no number to keep.
  EXPECT_TRUE(nameless["rarity_n"].is_null());
  EXPECT_EQ(nameless["max_rank"], 0);
  EXPECT_TRUE(nameless["next"].is_null());

  // Orla's first rank asks for nothing: she can be recruited at once, so she counts in both.
  EXPECT_EQ(orla["next"], (Json{{"rank", 1}, {"shards_needed", 0}, {"level_cap", 0}, {"at_level_cap", true},
                                {"costs", Json::array()}}));
  EXPECT_EQ(view["counts"], (Json{{"owned", 0}, {"collecting", 0}, {"total", 4}, {"promote_ready", 1},
                                  {"recruit_ready", 1}, {"shards_ready", 0}}));
  for (const auto& [activity, list] : view["suggestions"].items()) EXPECT_TRUE(list.empty()) << activity;
  // Each activity has its entry even when nobody fits, so the size equals that of ACTIVITIES
  // although the lists are empty.
  ASSERT_EQ(view["suggestions"].size(), data::ACTIVITIES.size());
  ASSERT_EQ(view["crews"].size(), 4u);
  for (const Json& c : view["crews"]) EXPECT_FALSE(c["complete"]) << c["name"];
  // With nobody owned there is no plan, even though officers 1 and 2 have ranks that cost credits.
  EXPECT_EQ(view["credits"], Json::array());
}

// Changes one condition at a time around Tamsin's limits: 39 of 40 shards, level 9 of 10, 499 of
// 500 Parsteel. The row's shards_ready looks at the shards alone, while promote_ready needs the
// shards, the level cap and the costs together.
TEST(OfficersView, PromotionNeedsShardsLevelCapAndCosts) {
  const struct {
    const char* what;
    Holding h;
    std::map<int64_t, double> resources;
    bool promote, shards, at_cap;
  } cases[] = {
      {"not owned, shards and costs there: a recruit", {0, 0, 10}, kRich, true, true, true},
      {"not owned without shards", {0, 0, 9}, kRich, false, false, true},
      {"below the level cap", {1, 9, 100}, kRich, false, true, false},
      {"at the level cap", {1, 10, 100}, kRich, true, true, true},
      {"short of a cost", {1, 10, 100}, {{1, 499}, {2, 1e4}}, false, true, true},
      {"short of shards", {1, 10, 39}, kRich, false, false, true},
  };
  for (const auto& c : cases) {
    OfficerWorld w;
    w.write({{1, c.h}}, c.resources);
    const Json view = w.view();
    const Json& r = OfficerWorld::row(view, 1);
    EXPECT_EQ(r["promote_ready"], c.promote) << c.what;
    EXPECT_EQ(r["shards_ready"], c.shards) << c.what;
    EXPECT_EQ(r["next"]["at_level_cap"], c.at_cap) << c.what;
    // This is the cap of the rank held, not of the next one: at rank 1 it is 10, although rank 2
    // would allow 20.
    EXPECT_EQ(r["next"]["level_cap"], c.h.rank == 0 ? 0 : 10) << c.what;
    // Orla, whose first rank asks for nothing, is always ready to recruit.
    const bool owned = c.h.rank > 0;
    EXPECT_EQ(view["counts"]["recruit_ready"], (!owned && c.shards ? 1 : 0) + 1) << c.what;
    // The row's flag is also true for a recruit, but this count takes owned officers only. In the
    // first case the row says ready, shards_ready stays 0 and recruit_ready rises to 2.
    EXPECT_EQ(view["counts"]["shards_ready"], owned && c.shards ? 1 : 0) << c.what;
    EXPECT_EQ(view["counts"]["promote_ready"], (c.promote ? 1 : 0) + 1) << c.what;
    // Too few shards still count as collecting: in the second case 9 of 10 are enough to give 1.
    EXPECT_EQ(view["counts"]["collecting"], !owned && c.h.shards > 0 ? 1 : 0) << c.what;
  }
}

TEST(OfficersView, AbilitiesAtTheRankAndTheTopRank) {
  OfficerWorld w;
  w.write({{1, {3, 30, 0}}, {2, {2, 5, 0}}});
  const Json view = w.view();
  const Json& tamsin = OfficerWorld::row(view, 1);
  EXPECT_EQ(tamsin["captain"]["text"], "Increases damage against hostile ships by 10%.") << "the captain's first value";
  EXPECT_EQ(tamsin["ability"]["text"], "Adds 200 cargo when mining.") << "past the list: the last value";
  EXPECT_TRUE(tamsin["next"].is_null()) << "the top rank";
  EXPECT_FALSE(tamsin["promote_ready"]);
  // Without a next rank there is nothing to be ready for, so both flags are false and not null.
  EXPECT_FALSE(tamsin["shards_ready"]);
  EXPECT_EQ(OfficerWorld::row(view, 2)["ability"]["text"], "Hostile loot up by 2.");
  EXPECT_EQ(OfficerWorld::row(view, 2)["next"]["shards_needed"], 60);
}

TEST(OfficersView, OwnedFirstThenRankLevelRarityName) {
  OfficerWorld w;
  // Orla's rank 2 puts her first despite level 1. Tamsin and Gorim tie at rank 1 and level 5, so
  // their rarity has to decide.
  w.write({{1, {1, 5, 0}}, {2, {2, 1, 0}}, {3, {1, 5, 0}}});
  const Json view = w.view();
  std::vector<int64_t> order;
  for (const Json& r : view["officers"]) order.push_back(r["id"].get<int64_t>());
  EXPECT_EQ(order, (std::vector<int64_t>{2, 3, 1, 4})) << "rank, then rarity 9 before 4, then the unowned";
}

// The statuses come in the order active, available, special, locked, and by level within a status.
// The profile's level of 20 doesn't hide 302, which is for level 30.
TEST(OfficersView, ShardMissionsByStatusThenLevelAtMostSix) {
  OfficerWorld w;
  w.write({});
  const Json view = w.view();
  const Json& r = OfficerWorld::row(view, 1);
  std::vector<std::pair<int64_t, std::string>> got;
  for (const Json& m : r["shard_missions"]) got.emplace_back(m["id"].get<int64_t>(), m["status"].get<std::string>());
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, std::string>>{
                     {301, "active"}, {303, "available"}, {308, "available"}, {309, "available"}, {302, "available"},
                     {305, "special"}}))
      << "the locked 304 is the seventh; the other path's 306 and the empty reward of 310 never show";
  // The finished missions 300 and 307 don't appear in the list but are counted here.
  EXPECT_EQ(r["shard_missions_done"], 2);
  EXPECT_EQ(r["shard_missions"][1], (Json{{"id", 303}, {"name", "Mission at 12"}, {"amount", 1}, {"status", "available"},
                                         {"level", 12}}));
  EXPECT_TRUE(OfficerWorld::row(view, 2)["shard_missions"].empty());
}

TEST(OfficersView, SuggestionsAndCrews) {
  OfficerWorld w;
  // Adds the missing name in capitals, so that the last check of this test can show that crew
  // members are found whatever the case.
  w.files.files["translations/officer_names.json"].push_back(tr(204, "officer_name", "KESTRA VOLE"));
  w.write({{1, {2, 20, 0}}, {2, {1, 5, 0}}, {4, {1, 1, 0}}});
  const Json view = w.view();
  const Json& s = view["suggestions"];
  // The score is 10 for each matching word, 5 for each rank, a fifth of the level, and the rarity
  // number: 2 words, rank 2, level 20 and rarity 4 give 20 + 10 + 4 + 4 = 38.
  EXPECT_EQ(s["Mining"], Json::array({Json{{"id", 1}, {"name", "Tamsin Verrow"}, {"rank", 2}, {"level", 20},
                                           {"rarity", "Epic"}, {"as_captain", false}, {"slots", {"Officer"}},
                                           {"score", 2 * 10 + 2 * 5 + 4.0 + 4}}}))
      << "\"cargo\" and \"mining\" each count";
  ASSERT_EQ(s["Hostiles (PvE)"].size(), 2u);
  EXPECT_EQ(s["Hostiles (PvE)"][0]["id"], 1);
  EXPECT_EQ(s["Hostiles (PvE)"][0]["as_captain"], true);
  EXPECT_EQ(s["Hostiles (PvE)"][1]["id"], 2);
  // By the same sum Orla gets 10 for one word, 5 for rank 1, 1 for level 5 and 2 for her rarity:
  // 18.
  EXPECT_DOUBLE_EQ(s["Hostiles (PvE)"][1]["score"].get<double>(), 10 + 5 + 1 + 2);
  EXPECT_EQ(s["Armadas"][0]["slots"], Json::array({"Below decks"}));
  EXPECT_DOUBLE_EQ(s["Armadas"][0]["score"].get<double>(), 20 + 10 + 4 + 4) << "two armada words";
  EXPECT_TRUE(s["PvP"].empty());

  const Json& classic = view["crews"][0];
  EXPECT_EQ(classic["name"], "Classic hostile grinder");
  EXPECT_EQ(classic["activity"], "Hostiles (PvE)");
  EXPECT_EQ(classic["officers"], Json::array({"Tamsin Verrow", "Orla Quennet", "Daxen Mirr"}));
  EXPECT_EQ(classic["members"][0], (Json{{"name", "Tamsin Verrow"}, {"found", true}, {"owned", true}, {"rank", 2},
                                         {"shards", 0}, {"id", 1}}));
  // A crew member who isn't in the catalog keeps the place in the list, with found false and null
  // for the rank, shards and id.
  EXPECT_EQ(classic["members"][2], (Json{{"name", "Daxen Mirr"}, {"found", false}, {"owned", false}, {"rank", nullptr},
                                         {"shards", nullptr}, {"id", nullptr}}));
  // Two of the three are owned, but a crew is complete only with all its members.
  EXPECT_FALSE(classic["complete"]);
  EXPECT_EQ(view["crews"][3]["members"][0]["id"], 4) << "names match ignoring case";
}

TEST(OfficersView, CreditPlanWithTwoCredits) {
  OfficerWorld w;
  // Both officers are at their cap of level 10 with enough shards for rank 2, 100 of 40 and 30 of
  // 30. The 70 and 45 credits pay for one rank 2 each, 50 and 40, but not for the ranks after
  // that.
  w.write({{1, {1, 10, 100}}, {2, {1, 10, 30}}}, {{1, 1e6}, {2, 70}, {3, 45}});
  const Json view = w.view();
  const Json plan = view["credits"];
  ASSERT_EQ(plan.size(), 2u);
  // Federation: Tamsin's rank 2 (50, ready) and Orla's rank 3 (5, her first Federation cost); Karvan: Orla's
  // rank 2 (40, ready) and Tamsin's rank 3 (20). One ready step each: the larger total first.
  const Json& fed = plan[0];
  EXPECT_EQ(fed["name"], "Federation Credits");
  EXPECT_EQ(fed["have"], 70);
  // The total covers all ranks still ahead, ready or not. The steps hold one entry per officer,
  // the first rank ahead that costs this credit, so Tamsin's 100 for rank 3 is in the total but
  // isn't a step.
  EXPECT_EQ(fed["total"], 50 + 100 + 5);
  EXPECT_EQ(fed["ready"], 1);
  // Adds up the ready steps only: Tamsin's 50, without Orla's 5 for a rank she can't reach yet.
  EXPECT_EQ(fed["spend_now"], 50);
  std::vector<std::pair<int64_t, int64_t>> steps;
  for (const Json& st : fed["steps"]) steps.emplace_back(st["officer"].get<int64_t>(), st["rank"].get<int64_t>());
  EXPECT_EQ(steps, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {2, 3}}));

  const Json& karvan = plan[1];
  EXPECT_EQ(karvan["name"], "Karvan Credits");
  EXPECT_EQ(karvan["have"], 45);
  EXPECT_EQ(karvan["total"], 40 + 60 + 20);
  EXPECT_EQ(karvan["ready"], 1);
  EXPECT_EQ(karvan["spend_now"], 40);
  ASSERT_EQ(karvan["steps"].size(), 2u);
  EXPECT_EQ(karvan["steps"][0]["officer"], 2);
  EXPECT_EQ(karvan["steps"][0]["ready"], true);
  // The missions in a step are the first three of the officer's own row, so they are compared with
  // that row instead of being written out again.
  const Json& open = OfficerWorld::row(view, 1)["shard_missions"];
  // Rank 3 isn't the next rank after 1, so the step can't be ready even though 100 shards cover
  // the 80 it needs. The others list has the remaining costs of the same rank, without the Karvan
  // Credits the step is about.
  EXPECT_EQ(karvan["steps"][1], (Json{{"officer", 1},
                                      {"name", "Tamsin Verrow"},
                                      {"aka", "Tamsy"},
                                      {"faction", "Federation"},
                                      {"from_rank", 1},
                                      {"rank", 3},
                                      {"credits", 20},
                                      {"shards", 100},
                                      {"shards_needed", 80},
                                      {"next_rank", false},
                                      {"ready", false},
                                      {"others", Json::array({Json{{"name", "Parsteel"}, {"need", 1000}, {"have", 1000000}},
                                                              Json{{"name", "Federation Credits"}, {"need", 100}, {"have", 70}}})},
                                      {"missions", Json::array({open[0], open[1], open[2]})},
                                      {"sources", Json::array()}}));
}

TEST(OfficersView, CreditStepsOrderByReadinessProgressThenCredits) {
  OfficerWorld w;
  // Only Federation costs: three officers on the same ranks, none ready (rank 2 needs level 20).
  auto& detail2 = w.files.files["officer/2.json"];
  detail2["ranks"] = w.files.files["officer/1.json"]["ranks"];
  detail2["ranks"][2]["costs"] = Json::array({Json{{"resource_id", 2}, {"amount", 10}}});
  // Copied after the change to rank 3, so officer 3 gets it as well. Adding this entry doesn't
  // disturb detail2, because a std::map never moves its elements.
  w.files.files["officer/3.json"] = detail2;
  w.files.files["officer/3.json"]["id"] = 3;
  // Index 1 of both lists: the Federation cost of rank 2 goes from 50 to 30, which makes officer 3
  // cheaper than Tamsin at equal shards.
  w.files.files["officer/3.json"]["ranks"][1]["costs"][1]["amount"] = 30;
  // Officers 1 and 3 have all 40 shards for rank 2 and officer 2 has 10 of 40. Level 1 is below
  // the cap of 10, so no step is ready and only progress and price can order them.
  w.write({{1, {1, 1, 40}}, {2, {1, 1, 10}}, {3, {1, 1, 40}}}, {{2, 5}});
  const Json plan = w.view()["credits"];
  // The second entry is Karvan Credits: Tamsin's own rank 3 still costs 20 of them, as the cost
  // list was replaced only for the other two.
  ASSERT_EQ(plan.size(), 2u);
  std::vector<int64_t> order;
  for (const Json& st : plan[0]["steps"]) order.push_back(st["officer"].get<int64_t>());
  EXPECT_EQ(plan[0]["name"], "Federation Credits");
  EXPECT_EQ(order, (std::vector<int64_t>{3, 1, 2})) << "full shards first, the cheaper first among them";
  EXPECT_EQ(plan[0]["spend_now"], 0);
}

TEST(OfficersView, BadInputNeverBreaksIt) {
  OfficerWorld w;
  auto& f = w.files.files;
  // Ability files with odd values and texts.
  f["officer/1.json"]["ability"]["values"] = Json::array({Json::object()});
  // A string where a list belongs must read as no values, which gives a question mark in the text.
  f["officer/1.json"]["below_decks_ability"]["values"] = "many";
  f["officer/1.json"]["ranks"][1]["costs"].push_back(Json{{"resource_id", "x"}, {"amount", 5}});
  f["translations/officer_buffs.json"].push_back(tr(nullptr, "officer_ability_desc", "none"));
  // Takes the place of the "Adds {0} cargo" text. The placeholder opens at the first {0 and ends
  // at the first closing brace, so "{0 {0:}" becomes one question mark and the last brace stays.
  f["translations/officer_buffs.json"][4] = tr(1002, "officer_ability_short_desc", "Odd < text {0 {0:} }");
  // Here the faction is an object with an id instead of a plain number, and ranks is a number
  // instead of a list.
  f["summary/officer.json"].push_back(Json{{"id", 5}, {"loca_id", 205}, {"faction", Json{{"id", KARVAN}}}, {"ranks", 3}});
  w.write({{1, {9, 99, 5}}, {42, {3, 3, 3}}}, {},
          {Json{{"oid", "x"}}, Json{{"rank", 2}}, Json{{"oid", 2}, {"rank", "high"}}});
  // A broken file of shard sources only means no sources, unlike a broken officer file, which
  // fails the whole view.
  testing::write_text(w.dirs.dashboard("shard_sources.json"), "{ not json");
  const Json view = w.view();
  ASSERT_EQ(view["officers"].size(), 5u) << "only catalog officers, never the record of 42";
  const Json& tamsin = OfficerWorld::row(view, 1);
  EXPECT_EQ(tamsin["rank"], 9);
  EXPECT_TRUE(tamsin["next"].is_null()) << "a rank above max_rank has no next";
  EXPECT_EQ(tamsin["ability"]["text"], "Odd < text ? }") << "a placeholder runs to the first closing brace";
  EXPECT_EQ(tamsin["below_decks"]["text"], "Armada damage up ? for the armada.");
  EXPECT_EQ(OfficerWorld::row(view, 5)["faction"], "Karvan");
  // The record with rank "high" counts as rank 0, so Orla isn't owned and the owned count below
  // stays at 1.
  EXPECT_EQ(OfficerWorld::row(view, 2)["rank"], 0);
  EXPECT_EQ(view["counts"]["owned"], 1);
  for (const Json& entry : view["credits"])
    for (const Json& st : entry["steps"]) EXPECT_EQ(st["sources"], Json::array());
}

TEST(OfficersView, ShardSourcesFromTheAppFolder) {
  const struct {
    const char* what;
    std::string file;  // "" for none
    Json want;
  } cases[] = {
      {"listed", R"({"_comment": "x", "Tamsin Verrow": ["Event: Ember Tide"], "Orla Quennet": "not a list"})",
       Json::array({"Event: Ember Tide"})},
      {"missing", "", Json::array()},
      {"broken", "{\"Tamsin Verrow\": [", Json::array()},
      {"not an object", "[1, 2]", Json::array()},
  };
  for (const auto& c : cases) {
    OfficerWorld w;
    if (!c.file.empty()) testing::write_text(w.dirs.dashboard("shard_sources.json"), c.file);
    // Both officers are at rank 1 with credit costs ahead, so the plan has steps for each. Orla's
    // source is a string and not a list, so hers must stay empty even in the first case.
    w.write({{1, {1, 10, 0}}, {2, {1, 10, 0}}}, kRich);
    const Json plan = w.view()["credits"];
    // Stops here if there is no plan, since the loops below would otherwise pass without checking
    // anything.
    ASSERT_FALSE(plan.empty()) << c.what;
    for (const Json& entry : plan)
      for (const Json& st : entry["steps"])
        EXPECT_EQ(st["sources"], st["officer"] == 1 ? c.want : Json::array()) << c.what;
    // Asks the loader directly, because a "_comment" entry matches no officer and would never be
    // noticed in the view.
    const auto sources = data::_shard_sources(*data::catalog());
    EXPECT_EQ(sources->count("_comment"), 0u) << c.what;
  }
}

TEST(OfficersView, CachedUntilTheStateChanges) {
  OfficerWorld w;
  w.write({});
  const auto first = data::officers(data::take_snapshot());
  // Compares the pointers and not the contents: an unchanged state must give back the very same
  // result without building it again.
  EXPECT_EQ(data::officers(data::take_snapshot()), first);
  w.write({{1, {1, 1, 0}}});
  const auto second = data::officers(data::take_snapshot());
  EXPECT_NE(second, first);
  EXPECT_EQ((*second)["counts"]["owned"], 1);
}

TEST(OfficerLoaders, ABrokenFileFailsTheViewUntilFixed) {
  OfficerWorld w;
  w.write({});
  const std::filesystem::path broken = w.dirs.paths().CATALOG / "officer" / "2.json";
  testing::write_text(broken, "{\"id\": 2, \"ranks\": [");
  // Written with try instead of EXPECT_THROW so that the message can be checked too: it has to
  // name the file that failed.
  try {
    (void)w.view();
    ADD_FAILURE() << "a broken detail file must fail the view";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("2.json"), std::string::npos) << e.what();
  }
  // Neither the state is rewritten nor the catalog forgotten here, so the next view has to try the
  // file again by itself.
  testing::write_text(broken, "{\"id\": 2, \"ranks\": []}");
  EXPECT_TRUE(OfficerWorld::row(w.view(), 2)["next"].is_null()) << "a failed load is not remembered";
}

TEST(OfficerLoaders, TheWarmUpReadsTheFilesAhead) {
  OfficerWorld w;
  w.write({});
  launcher::make_hooks().load_officer_details();
  // With the folder gone, the shards needed can only come from what the hook has loaded. Calling
  // write() or forget_catalog() between the two steps would spoil the test.
  std::filesystem::remove_all(w.dirs.paths().CATALOG / "officer");
  EXPECT_EQ(OfficerWorld::row(w.view(), 1)["next"]["shards_needed"], 10) << "the files were read before they went away";
}

}  // namespace
}  // namespace quenlow
