// A small file read again only when it changes: its parsed form is kept with the file's stamp and
// shared by every reader until the stamp moves.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "util/files.h"

namespace quenlow::files {

template <typename T>
class WatchedFile {
 public:
  // `parse` gets the file's text, or nothing when it is missing or can't be read.
  explicit WatchedFile(std::function<T(const std::optional<std::string>& text)> parse) : parse_(std::move(parse)) {}
  WatchedFile(const WatchedFile&) = delete;
  WatchedFile& operator=(const WatchedFile&) = delete;

  // The parsed file as it is now. A concurrent change is seen by the next call. `seen` (optional)
  // gets the stamp the value was taken at, for callers that key their own results on the file.
  std::shared_ptr<const T> get(const std::filesystem::path& file, Stamp* seen = nullptr) {
    const Stamp now = stamp(file);
    if (seen) *seen = now;
    {
      std::lock_guard lock(mutex_);
      if (value_ && stamp_ == now && file_.native() == file.native()) return value_;
    }
    std::optional<std::string> text;
    if (now.exists) text = read(file);
    auto value = std::make_shared<const T>(parse_(text));
    std::lock_guard lock(mutex_);
    value_ = value;
    stamp_ = now;
    file_ = file;
    return value;
  }

 private:
  std::function<T(const std::optional<std::string>&)> parse_;
  std::mutex mutex_;               // guards file_, stamp_ and value_
  std::filesystem::path file_;
  Stamp stamp_;
  std::shared_ptr<const T> value_;
};

}  // namespace quenlow::files
