// Sends the default logger's lines into a string for a test's lifetime.
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/logging.h"

namespace quenlow::testing {

class CapturedLog {
 public:
  CapturedLog() : previous_(spdlog::default_logger()) {
    logger_ = logging::make_logger("captured", std::make_shared<spdlog::sinks::ostream_sink_mt>(*out_));
    spdlog::set_default_logger(logger_);
  }
  ~CapturedLog() {
    spdlog::set_default_logger(previous_);
    // A detached thread may still be inside a call on this logger (it flushes after writing what the
    // test waited for): the logger and its stream stay alive until the process ends.
    static std::mutex mutex;
    static std::vector<std::shared_ptr<void>> retired;  // guarded by mutex
    std::lock_guard lock(mutex);
    retired.push_back(logger_);
    retired.push_back(out_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string text() {
    spdlog::default_logger()->flush();
    return out_->str();
  }

 private:
  std::shared_ptr<std::ostringstream> out_ = std::make_shared<std::ostringstream>();
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace quenlow::testing
