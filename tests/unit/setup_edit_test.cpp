// The line-based edit of the mod's settings: before and after texts, byte for byte.
#include <gtest/gtest.h>

#include "setup/setup.h"
#include "setup/toml_json.h"
#include "support/test_support.h"

namespace quenlow::setup {
namespace {

using testing::ScopedDataDir;
using testing::TempDir;

// "<key> = true" lines for the switches in order, leaving out those the text already had.
std::string switches(std::initializer_list<std::string_view> had = {}, std::string_view eol = "\n") {
  std::string out;
  for (const std::string_view key : SYNC_KEYS)
    if (std::find(had.begin(), had.end(), key) == had.end()) out += fmt::format("{} = true{}", key, eol);
  return out;
}

std::string local_block(std::string_view eol = "\n") {
  return fmt::format("{0}    [sync.targets.hollin]{0}    token = 'TOKEN'{0}    url = 'http://127.0.0.1:8270/'{0}"
                     "    verify_ssl = false{0}{0}",
                     eol);
}

std::string web_block() {
  return "\n    [sync.targets.vantry_web]\n    token = 'tsy_web'\n    url = 'https://web.example/sync'\n\n";
}

class EditSettings : public ::testing::Test {
 protected:
  void SetUp() override { testing::write_text(tmp_.path() / "token.txt", "TOKEN\n"); }
  TempDir tmp_;
  ScopedDataDir data_{tmp_.path(), 8270};
};

struct Case {
  const char* what;
  std::string before;
  std::string after;
  bool web = false;
};

TEST_F(EditSettings, TurnsTheSwitchesOnAndWritesOneTargetLeavingEverythingElse) {
  const std::vector<Case> cases = {
      {"no [sync] table: appended at the end",
       "# mine\n[general]\nlanguage = \"en\"\n",
       "# mine\n[general]\nlanguage = \"en\"\n\n[sync]\n" + switches() + local_block()},
      {"empty file", "", "\n[sync]\n" + switches() + local_block()},
      {"last line without a line end", "[sync]\nmissions = false",
       "[sync]\nmissions = true\n" + switches({"missions"}) + local_block()},
      {"existing target replaced; officers fixed and officer added; other tables after stay",
       "# mine\n[sync]\nofficers = false # old\nmissions = true\n\n[sync.targets.hollin]\nurl = "
       "'http://127.0.0.1:8270/'\ntoken = 'OLD'\n\n[other]\nx = 1 # keep\n",
       "# mine\n[sync]\nofficers = true\nmissions = true\n\n" +
           switches({"officers", "missions"}) + local_block() + "[other]\nx = 1 # keep\n"},
      {"older local target under another name dropped; other site and sub-tables kept in order",
       "[sync]\nmissions = true\nresources = true\nprofile = true\n# comment in sync\n[sync.targets.old]\nurl = "
       "\"http://localhost:8270\"\ntoken = \"x\"\n[sync.targets.site]\n# their tool\nurl = "
       "\"https://example.com/sync\"\ntoken = \"y\"\n\n[sync.filters]\nskip = [\"a\"]\n\n",
       "[sync]\nmissions = true\nresources = true\nprofile = true\n# comment in sync\n" +
           switches({"missions", "resources", "profile"}) +
           "[sync.targets.site]\n# their tool\nurl = \"https://example.com/sync\"\ntoken = \"y\"\n\n"
           "[sync.filters]\nskip = [\"a\"]\n" +
           local_block()},
      {"another port is not ours (word boundary)",
       "[sync]\n[sync.targets.dev]\nurl = 'http://127.0.0.1:82701/'\n",
       "[sync]\n" + switches() + "[sync.targets.dev]\nurl = 'http://127.0.0.1:82701/'\n" + local_block()},
      {"a following table that isn't sync ends the section; indented header with blanks",
       "  [ sync ]  \n  missions=false\n[general]\na = 1\n",
       "  [ sync ]  \nmissions = true\n" + switches({"missions"}) + local_block() + "[general]\na = 1\n"},
      {"\"officer\" never matches an \"officers\" line",
       "[sync]\nofficers = false\n",
       "[sync]\nofficers = true\n" + switches({"officers"}) + local_block()},
      {"Windows line ends kept on every line, old and new",
       "# note\r\n[sync]\r\nmissions = false\r\n[x]\r\ny = 2\r\n",
       "# note\r\n[sync]\r\nmissions = true\r\n" + switches({"missions"}, "\r\n") + local_block("\r\n") +
           "[x]\r\ny = 2\r\n"},
      {"web target: local targets stay, no verify_ssl, the old web block replaced",
       "[sync]\n[sync.targets.old]\nurl = 'http://localhost:8270/'\n[sync.targets.vantry_web]\nurl = "
       "'https://old'\ntoken = 'tsy_old'\n",
       "[sync]\n" + switches() + "[sync.targets.old]\nurl = 'http://localhost:8270/'\n" + web_block(), true},
  };
  for (const Case& c : cases) {
    const std::string got = c.web ? _edit_settings(c.before, WEB_TARGET, "https://web.example/sync", "tsy_web")
                                  : _edit_settings(c.before);
    EXPECT_EQ(got, c.after) << c.what;
    std::string error;
    EXPECT_TRUE(parse_toml(got, &error)) << c.what << ": " << error;
  }
}

TEST_F(EditSettings, EditingTwiceLeavesOneBlock) {
  const std::string once = _edit_settings("[sync]\n");
  EXPECT_EQ(_edit_settings(once), once);
}

// The TOML library's own assertion used to end the process on these (a table header whose name
// starts with a brace) in builds with assertions on; they are parse errors like any other.
TEST(ParseToml, HeadersTheParserCantStartAreErrorsNotAborts) {
  for (const char* text : {"[}general]\na = 1\n", "[sync]\nmissions = false\n[}]\n", "[[}x]]\n", "a = 1\n[ }b]\n"}) {
    std::string error;
    EXPECT_FALSE(parse_toml(text, &error)) << text;
    EXPECT_NE(error.find("line"), std::string::npos) << error;
  }
}

// The TOML library's whitespace test used to reach undefined behaviour on letters beyond ASCII that
// its table doesn't list ("é"): in a sound file after a line-ending backslash, and in a broken key.
TEST(ParseToml, LettersBeyondAsciiWhereWhitespaceMayBe) {
  std::string error;
  const auto doc = parse_toml("a = \"\"\"x\\\n   \xc3\xa9\"\"\"\nb = \"\xc3\xa9\" # \xc3\xa9\n", &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(*doc, Json({{"a", "x\xc3\xa9"}, {"b", "\xc3\xa9"}}));
  for (const char* broken : {"missi\xc3\xa9ns = false\n", "[sync]\nx = 1\xc3\xa9\n", "\xd0\x96 = 1\n"})
    EXPECT_FALSE(parse_toml(broken)) << broken;
}

// A header with a comment after it ("[sync] # what the mod sends") wasn't taken for a header: the
// edit added a second [sync] (refused: it doesn't parse), and the web target couldn't be removed.
TEST_F(EditSettings, HeadersWithACommentAfterThemAreHeaders) {
  EXPECT_EQ(_edit_settings("[sync] # what the mod sends\nmissions = false\n"),
            "[sync] # what the mod sends\nmissions = true\n" + switches({"missions"}) + local_block());
  EXPECT_EQ(_remove_target("[sync]\n[sync.targets.vantry_web]  # web\nurl = 'https://a'\n[x] #k\ny = 1\n", WEB_TARGET),
            "[sync]\n[x] #k\ny = 1\n");
  // Anything else after the header is not a header line.
  EXPECT_EQ(_remove_target("[sync.targets.vantry_web] x\n", WEB_TARGET), "[sync.targets.vantry_web] x\n");
}

TEST_F(EditSettings, RemovingATargetKeepsEveryOtherLine) {
  const std::string text =
      "# top\r\n[sync]\r\nmissions = true\r\n[sync.targets.vantry_web]\r\nurl = 'https://a'\r\n\r\n"
      "[sync.targets.hollin]\r\nurl = 'b'\r\n";
  EXPECT_EQ(_remove_target(text, WEB_TARGET),
            "# top\r\n[sync]\r\nmissions = true\r\n[sync.targets.hollin]\r\nurl = 'b'\r\n");
  EXPECT_EQ(_remove_target("[a]\nb = 1", WEB_TARGET), "[a]\nb = 1\n");
}

}  // namespace
}  // namespace quenlow::setup
