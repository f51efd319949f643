/*
 * Sends the program's log lines to a file through spdlog. to_file replaces the default logger, so
 * plain spdlog calls anywhere in the process go there, and rotate_if_large belongs before it,
 * while the log isn't open yet.
 */
#include "app/logging.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "util/files.h"

namespace quenlow::logging {

bool rotate_if_large(const std::filesystem::path& log, const std::filesystem::path& old_log, std::uintmax_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(log, ec);
  // A missing log sets the error code, so a first start moves nothing; a log of exactly the limit
  // stays too.
  if (ec || size <= limit) return false;
  std::filesystem::rename(log, old_log, ec);  // rename replaces an older app.old.log
  return !ec;
}

std::shared_ptr<spdlog::logger> make_logger(const std::string& name, spdlog::sink_ptr sink) {
  sink->set_pattern(FILE_PATTERN);
  auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  return logger;
}

void to_file(const std::filesystem::path& file, bool echo_stdout) {
  // The false means append, so earlier runs stay in the file.
  auto file_sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(files::utf8(file), false);
  file_sink->set_pattern(FILE_PATTERN);
  std::vector<spdlog::sink_ptr> sinks{file_sink};
  if (echo_stdout) {
    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    // The console gets the bare message.
    out->set_pattern("%v");
    sinks.push_back(out);
  }
  auto logger = std::make_shared<spdlog::logger>("quenlow", sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  // Every line reaches the file at once: a crash or a kill loses nothing already logged.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace quenlow::logging
