/*
 * Defines the shared lookup tables, filled once at startup and only read after that. The text is
 * string_view onto literals, which live as long as the program; a view of a temporary string would
 * dangle. The rows go into vectors at run time, so another file's static initializer must not read
 * them: the order between files is unspecified.
 */
#include "model/tables.h"

namespace quenlow::data {

// The keys need 64 bits: 2489857622 is already past the int32_t limit of 2147483647.
const CodeTable<int64_t, std::string_view> FACTIONS{
    {2064723306, "Federation"}, {4153667145, "Karvan"},      {669838839, "Selvan"},
    {2489857622, "Swarm"},      {2943562711, "Cogren"},      {1750120904, "Eclipse"},
    {2143656960, "Rogue"},      {157476182, "Assimilated"},  {2720916152, "Orvessi"},
    {2113010081, "Augmented"},
};

const CodeTable<int64_t, std::string_view> JOB_TYPES{
    {1, "Building"}, {2, "Ship"}, {3, "Research"}, {13, "Away team"}};

const std::vector<std::string_view> KEY_RESOURCES{"Parsteel", "Tritanium", "Dilithium", "Latinum"};

// The ids have gaps, so look them up by key, not position: find(7) gives nullptr and get(7, x)
// gives x.
const CodeTable<int64_t, std::string_view> TASK_KINDS{
    {2, "Go to"},           {3, "Visit planet"},       {4, "Upgrade building"}, {5, "Defeat"},
    {6, "Defeat hostiles"}, {8, "Collect"},            {9, "Talk / auto"},      {10, "Blueprint"},
    {12, "Scan"},           {16, "Mine"},              {17, "Complete missions"}, {18, "Ship tier"},
    {19, "Deliver"},        {20, "Officer"},           {22, "Drydock"},         {23, "Warp"},
    {26, "Story"},          {28, "Build"},             {29, "Contribute"},
};

// Zero is a real key here, so it can't stand for a missing section.
const CodeTable<int64_t, std::string_view> SECTIONS{
    {0, "Station"}, {1, "Drydocks & Defense"}, {2, "Alliance Starbase"}};

const CodeTable<int64_t, std::string_view> TREE_TYPES{
    {0, "Main"}, {1, "Special"}, {2, "Faction favors"}, {3, "Vorrakineer"}, {4, "Artifact"}};

const CodeTable<std::string_view, int> PRIORITY_TREES{
    {"COMBAT", 3}, {"STATION", 2}, {"GALAXY", 2}, {"STARSHIPS", 1}, {"STARBASE", 1}};

const CodeTable<int64_t, std::string_view> OFFICER_CLASS{{1, "Command"}, {2, "Science"}, {3, "Engineering"}};

const CodeTable<int64_t, std::string_view> RARITY{{1, "Common"}, {2, "Uncommon"}, {3, "Rare"}, {4, "Epic"}};

const CodeTable<int64_t, std::string_view> HULL_TYPES{
    {0, "Interceptor"}, {1, "Survey"}, {2, "Explorer"}, {3, "Battleship"}};

const std::vector<std::string_view> FACTION_ORDER{"Federation", "Karvan", "Selvan", "Augment", "Independent"};

// "protected cargo" comes before "cargo", which it contains; a scan that stops at the first hit
// depends on that.
const CodeTable<std::string_view, std::vector<std::string_view>> ACTIVITIES{
    {"Mining", {"mining", "protected cargo", "cargo"}},
    {"Hostiles (PvE)", {"hostile"}},
    {"Armadas", {"armada"}},
    {"PvP", {"player"}},
    {"Base defense", {"defending", "defense platform"}},
};

}  // namespace quenlow::data
