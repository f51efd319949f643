#include "base/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>


namespace quenlow::logging {

namespace {
// One line ending everywhere: the logs read the same on every system and tools split them on "\n".
void use_file_format(spdlog::sinks::sink& sink, const std::string& pattern = std::string(FILE_PATTERN)) {
  sink.set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, "\n"));
}
}  // namespace

bool rotate_if_large(const std::filesystem::path& log, const std::filesystem::path& old_log, std::uintmax_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(log, ec);
  if (ec || size <= limit) return false;
  std::filesystem::rename(log, old_log, ec);  // rename replaces an older app.old.log
  return !ec;
}

std::shared_ptr<spdlog::logger> make_logger(const std::string& name, spdlog::sink_ptr sink) {
  use_file_format(*sink);
  auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
  logger->set_level(spdlog::level::info);
  logger->flush_on(spdlog::level::info);
  return logger;
}

void to_file(const std::filesystem::path& file, bool echo_stdout) {
  // The path's own form (UTF-16 on Windows, where spdlog takes wide file names): a data folder with
  // letters outside the system's code page still opens.
  auto file_sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(spdlog::filename_t(file.native()), false);
  use_file_format(*file_sink);
  std::vector<spdlog::sink_ptr> sinks{file_sink};
  if (echo_stdout) {
    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    use_file_format(*out, "%v");
    sinks.push_back(out);
  }
  auto logger = std::make_shared<spdlog::logger>("quenlow", sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  // Every line reaches the file at once: a crash or a kill loses nothing already logged.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(std::move(logger));
}

}  // namespace quenlow::logging
