// Shared pieces of the two local HTTP servers (receiver and dashboard).
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "util/json.h"

namespace quenlow::http {

// A task queue for httplib that never starves: an idle keep-alive connection holds a worker,
// so when no worker is free a new one is started (up to `max_threads`), and workers above
// `min_threads` end after a while without work.
class ElasticTaskQueue : public httplib::TaskQueue {
 public:
  explicit ElasticTaskQueue(size_t min_threads = 4, size_t max_threads = 1024);
  ~ElasticTaskQueue() override;

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void worker();

  const size_t min_threads_;
  const size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable done_cv_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  size_t threads_ = 0;                       // guarded by mutex_
  size_t idle_ = 0;                          // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
};

// Largest request body either server reads.
inline constexpr size_t MAX_BODY_BYTES = 64u * 1024 * 1024;

// A server with the elastic task queue and the usual limits.
std::unique_ptr<httplib::Server> make_server();

// Sets a JSON body: compact, non-ASCII escaped, "application/json".
void reply_json(httplib::Response& res, int status, const Json& body);

}  // namespace quenlow::http
