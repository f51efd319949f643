#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace quenlow::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Freeing a replaced file's blocks can take longer than writing its successor (ext4 mounted with
// `discard`: about 0.9 ms for a 1.5 MB state.json, inside the rename). Holding the old file open across
// the rename moves that work to its last close, which this thread does once the writer has moved on.
class ReleaseThread {
 public:
  ~ReleaseThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    for (int fd : pending_) ::close(fd);
  }

  void release(int fd) {
    {
      std::lock_guard lock(mutex_);
      // Past a handful, the thread is behind: close here rather than let deleted files pile up.
      if (pending_.size() < kMaxPending && !stopping_) {
        pending_.push_back(fd);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        fd = -1;
      }
    }
    if (fd >= 0) ::close(fd);
    else wake_.notify_one();
  }

 private:
  static constexpr size_t kMaxPending = 8;

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;
      std::vector<int> batch;
      batch.swap(pending_);
      lock.unlock();
      for (int fd : batch) ::close(fd);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> pending_;  // guarded by mutex_
  bool stopping_ = false;     // guarded by mutex_
  std::thread thread_;        // started under mutex_ on first use
};

void release_later(int fd) {
  static ReleaseThread releaser;
  releaser.release(fd);
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::nullopt;
  // Room for the size seen plus one byte, so the read that finds the end needs no regrowth; the file
  // may still grow meanwhile, and is read to its end.
  std::string out(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
  size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  out.resize(used);
  return out;
}

void write_file_durable(const fs::path& path, std::string_view data) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) fail("can't open", path);
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("can't write", path);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) fail("can't flush", path);
  if (::close(fd.release()) != 0) fail("can't close", path);
}

void resize_file(const fs::path& path, uint64_t size) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) fail("can't resize", path);
}

void replace_file_durable(const fs::path& from, const fs::path& to) {
  // The file the rename will unlink (nothing when there is none); O_NONBLOCK so a FIFO can't hold us up.
  Fd old(::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (::rename(from.c_str(), to.c_str()) != 0) fail("can't replace", to);
  // The rename lives in the folder's entry list; flush that too so a power cut keeps it.
  fs::path dir = to.parent_path();
  if (dir.empty()) dir = ".";
  Fd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() >= 0) ::fsync(dfd.get());
  if (old.get() >= 0) release_later(old.release());
}

std::optional<FileStat> file_stat(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStat{static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                  static_cast<uint64_t>(st.st_size)};
}

}  // namespace quenlow::platform
