/*
 * Checks how a timer alert's title and body become a PowerShell command line that raises a Windows
 * toast. The first tests take the pure text steps one by one: cutting to a character count,
 * base64, and quoting arguments. Two more check the script built from them, decoding its base64
 * back to compare the texts. The Notify tests then run the whole path against a temporary data
 * folder, where the saved "alerts" setting decides whether anything starts. They pass in a starter
 * that records or throws, so no real process runs.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <regex>
#include <sstream>
#include <system_error>

#include "support/captured_log.h"
#include "base/logging.h"
#include "base/settings.h"
#include "platform/toast.h"
#include "support/test_support.h"
#include "watcher/notify.h"

namespace quenlow {
namespace {

using testing::ScopedDataDir;
using testing::TempDir;

// The base64 texts inside a script, decoded: title then body.
std::vector<std::string> carried_texts(const std::string& script) {
  // A character's position in this string is its 6-bit value, so the order must stay that of
  // standard base64.
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::string> out;
  const std::regex pattern(R"(FromBase64String\('([A-Za-z0-9+/=]*)'\))");
  for (std::sregex_iterator it(script.begin(), script.end(), pattern), end; it != end; ++it) {
    std::string text;
    uint32_t bits = 0;
    int count = 0;
    for (char c : (*it)[1].str()) {
      // Padding ends the text. Bits still waiting in the buffer are only filler and are dropped.
      if (c == '=') break;
      bits = (bits << 6) | static_cast<uint32_t>(digits.find(c));
      // Each digit adds 6 bits, and a byte is taken off the top as soon as 8 are waiting. For
      // "Zg==", Z is 25 and g is 32, so bits is 25 * 64 + 32 = 1632 with count 12; count falls to
      // 4 and 1632 >> 4 is 102, the letter f. Bytes already taken stay in the high bits until they
      // shift out, and the 0xFF mask hides them.
      if ((count += 6) >= 8) text += static_cast<char>((bits >> (count -= 8)) & 0xFF);
    }
    out.push_back(text);
  }
  return out;
}

std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The limit counts UTF-8 characters: 300 two-byte letters cut to 240 leave 480 bytes. A count
// beyond the end returns the text whole.
TEST(Toast, FirstCharactersCountCharactersNotBytes) {
  struct Case {
    std::string in;
    size_t count;
    std::string out;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 240, "abc"},
      {"", 5, ""},
      {"\u00e9\u2192\u2026x", 3, "\u00e9\u2192\u2026"},
      {repeat("\u00e9", 300), 240, repeat("\u00e9", 240)},
      {repeat("a", 300), 240, repeat("a", 240)},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::first_chars(c.in, c.count), c.out) << c.in;
}

TEST(Toast, Base64WithPadding) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"\xff\xfe\xfd", "//79"},
               {"Timer finished", "VGltZXIgZmluaXNoZWQ="}};
  for (const auto& c : cases) EXPECT_EQ(platform::base64(c.in), c.out) << c.in;
}

TEST(Toast, CommandLineQuoting) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"powershell", "-NoProfile"}, "powershell -NoProfile"},
      {{"a b", ""}, R"("a b" "")"},
      {{R"(say "hi")"}, R"("say \"hi\"")"},
      {{R"(C:\dir\ x\)"}, R"("C:\dir\ x\\")"},
      {{R"(a\"b c)"}, R"("a\\\"b c")"},
      {{R"(C:\plain\path)"}, R"(C:\plain\path)"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::windows_command_line(c.args), c.line) << c.line;
}

// The whole command line for one toast, as Windows is asked to start it.
const std::string kBody = "Say \"hi\" & pay $5\nnow \u2192 L5 \u2026";
// The second base64 text is kBody in UTF-8, so a change to kBody needs a new value here. The
// doubled single quotes around ToastGeneric are PowerShell's escape inside a single-quoted string.
// Title and body enter the XML as text nodes, so characters such as & are not parsed as markup.
const std::string kExpectedLine =
    "powershell -NoProfile -NonInteractive -WindowStyle Hidden -Command \""
    "$e=[Text.Encoding]::UTF8;"
    "$t=$e.GetString([Convert]::FromBase64String('VGltZXIgZmluaXNoZWQ='));"
    "$b=$e.GetString([Convert]::FromBase64String('U2F5ICJoaSIgJiBwYXkgJDUKbm93IOKGkiBMNSDigKY='));"
    "$null=[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime];"
    "$null=[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = WindowsRuntime];"
    "$x=New-Object Windows.Data.Xml.Dom.XmlDocument;"
    "$x.LoadXml('<toast><visual><binding template=''ToastGeneric''><text></text><text></text></binding></visual></toast>');"
    "$n=$x.GetElementsByTagName('text');"
    "$null=$n.Item(0).AppendChild($x.CreateTextNode('Quenlow: '+$t));"
    "$null=$n.Item(1).AppendChild($x.CreateTextNode($b));"
    "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier("
    "'{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe')"
    ".Show([Windows.UI.Notifications.ToastNotification]::new($x))\"";

TEST(Toast, ScriptCarriesTextOnlyAsBase64) {
  EXPECT_EQ(platform::windows_command_line(platform::toast_command("Timer finished", kBody)), kExpectedLine);
  // Quotes, "$" and line breaks of the texts never reach the command line as themselves.
  const std::string script = platform::toast_script("Timer finished", kBody);
  // With no double quote in the script, quoting it for the command line adds just the outer pair.
  EXPECT_EQ(script.find('"'), std::string::npos);
  EXPECT_EQ(script.find('\n'), std::string::npos);
  EXPECT_EQ(script.find("pay"), std::string::npos);
  EXPECT_EQ(carried_texts(script), (std::vector<std::string>{"Timer finished", kBody}));
}

TEST(Toast, LongTextsAreCutTo240Characters) {
  // This is 300 characters but 450 bytes. Cutting at 240 characters leaves 150 + 90; a cut at 240
  // bytes would leave 120 accented letters and no "t".
  const std::string title = repeat("\u00e9", 150) + repeat("t", 150);
  const auto texts = carried_texts(platform::toast_script(title, repeat("b", 241)));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], repeat("\u00e9", 150) + repeat("t", 90));
  EXPECT_EQ(texts[1], repeat("b", 240));
}

using testing::CapturedLog;

struct Started {
  std::vector<std::pair<std::string, uint32_t>> calls;
  // The returned function points back at this object, so it must not outlive or be used after
  // moving the Started it came from.
  platform::ProcessStarter starter() {
    return [this](const std::string& line, uint32_t flags) { calls.emplace_back(line, flags); };
  }
};

class Notify : public ::testing::Test {
 protected:
  // Must stay above dir_, which is built from its path. Members are destroyed in reverse, so the
  // folder also outlasts the redirection to it.
  TempDir tmp_;
  ScopedDataDir dir_{tmp_.path()};
};

TEST_F(Notify, MasterSwitchIsReadEachTime) {
  EXPECT_TRUE(notify::enabled());  // no settings file
  settings::save(Json{{"alerts", false}});
  EXPECT_FALSE(notify::enabled());
  Started started;
  // With the switch off, the result is false and the starter is not called.
  EXPECT_FALSE(notify::toast("Test alert", "Alerts are working.", started.starter()));
  EXPECT_TRUE(started.calls.empty());
  settings::save(Json{{"alerts", "yes"}});  // not a switch value: the default
  EXPECT_TRUE(notify::enabled());
}

#ifdef _WIN32
TEST_F(Notify, StartsHiddenPowerShellWithTheExactCommandLine) {
  Started started;
  EXPECT_TRUE(notify::toast("Timer finished", kBody, started.starter()));
  ASSERT_EQ(started.calls.size(), 1u);
  EXPECT_EQ(started.calls[0].first, kExpectedLine);
  EXPECT_EQ(started.calls[0].second, 0x08000000u);  // CREATE_NO_WINDOW
}

TEST_F(Notify, AProcessThatCannotStartIsLoggedNotRaised) {
  CapturedLog log;
  // Stands for a system that cannot find or run the program; the starter reports that by throwing.
  const platform::ProcessStarter failing = [](const std::string&, uint32_t) {
    throw std::system_error(2, std::system_category(), "powershell");
  };
  // An exception that got out of toast would fail the test here, before the log is looked at.
  EXPECT_FALSE(notify::toast("Test alert", "Alerts are working.", failing));
  EXPECT_NE(log.text().find("toast failed: "), std::string::npos) << log.text();
}
#else
// The switch is on by default here, so the false result comes from the platform and not from the
// settings.
TEST_F(Notify, NoToastsOnThisSystem) {
  Started started;
  EXPECT_FALSE(notify::toast("Test alert", "Alerts are working.", started.starter()));
  EXPECT_TRUE(started.calls.empty());
}
#endif

}  // namespace
}  // namespace quenlow
