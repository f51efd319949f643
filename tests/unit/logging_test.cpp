/*
 * Checks the shape of written log lines, the size limit for setting a log aside, and the default
 * logger that writes to a file. The format tests send records through make_logger into a string
 * stream, so no log file is involved, and lines_of splits the captured text. The last test
 * replaces the process-wide spdlog default logger, so it has to put the previous one back.
 */
#include <fmt/chrono.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "base/logging.h"
#include "support/test_support.h"

namespace quenlow {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(LoggingFormat, LinesAreTimeThenMessageAtInfoAndAbove) {
  struct Case {
    spdlog::level::level_enum level;
    bool written;
  };
  const Case cases[] = {
      {spdlog::level::trace, false}, {spdlog::level::debug, false}, {spdlog::level::info, true},
      {spdlog::level::warn, true},   {spdlog::level::err, true},    {spdlog::level::critical, true},
  };
  // The group takes all that follows the milliseconds and one space, so a level or logger name
  // printed there would land in it and fail the comparison below.
  const std::regex line(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} (.*)$)");
  for (const auto& c : cases) {
    std::ostringstream out;
    auto logger = logging::make_logger("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
    logger->log(c.level, "Port 8270 busy; a message");
    const auto lines = lines_of(out.str());
    SCOPED_TRACE(spdlog::level::to_string_view(c.level).data());
    if (!c.written) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
    EXPECT_EQ(m[1].str(), "Port 8270 busy; a message");  // no level name anywhere
  }
}

TEST(LoggingFormat, TimeIsLocal) {
  std::ostringstream out;
  auto logger = logging::make_logger("t", std::make_shared<spdlog::sinks::ostream_sink_mt>(out));
  const std::time_t before = std::time(nullptr);
  logger->info("x");
  // Thirteen characters reach from the year to the hour, as in "2026-01-01 00", so minutes passing
  // since the earlier time reading don't matter.
  EXPECT_EQ(out.str().substr(0, 13), fmt::format("{:%Y-%m-%d %H}", fmt::localtime(before)));
}

TEST(LoggingRotation, OnlyLogsLargerThanFiveMebibytesAreSetAside) {
  struct Case {
    std::uintmax_t size;
    bool rotated;
  };
  // A log of exactly the limit stays in place; one byte more is the smallest that moves.
  const Case cases[] = {{0, false}, {logging::ROTATE_BYTES, false}, {logging::ROTATE_BYTES + 1, true}};
  for (const auto& c : cases) {
    TempDir tmp;
    const auto log = tmp / "app.log", old = tmp / "app.old.log";
    // The old file exists beforehand, so a rotation has to replace it, and its 14 bytes show
    // afterwards whether it was left alone.
    testing::write_text(old, "older rotation");
    { std::ofstream(log, std::ios::binary) << std::string(c.size, 'x'); }
    EXPECT_EQ(logging::rotate_if_large(log, old), c.rotated) << c.size;
    EXPECT_EQ(fs::exists(log), !c.rotated);
    EXPECT_EQ(fs::file_size(old), c.rotated ? c.size : std::string("older rotation").size());
  }
  TempDir tmp;
  EXPECT_FALSE(logging::rotate_if_large(tmp / "missing.log", tmp / "old.log"));
}

TEST(LoggingFile, DefaultLoggerAppendsToTheFile) {
  TempDir tmp;
  const auto log = tmp / "window.log";
  testing::write_text(log, "earlier line\n");
  auto previous = spdlog::default_logger();
  logging::to_file(log);
  spdlog::info("hello {}", 1);
  spdlog::debug("hidden");
  // Goes before the assertions because a failing ASSERT returns at once and would leave later
  // tests logging to this file.
  spdlog::set_default_logger(previous);
  const auto lines = lines_of(testing::read_text(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier line");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} hello 1$)")))
      << lines[1];
}

}  // namespace
}  // namespace quenlow
