#include "util/http_server.h"

#include <chrono>
#include <thread>

namespace quenlow::http {

namespace {
constexpr auto kIdleWorkerLifetime = std::chrono::seconds(30);
}

ElasticTaskQueue::ElasticTaskQueue(size_t min_threads, size_t max_threads)
    : min_threads_(min_threads), max_threads_(max_threads) {}

ElasticTaskQueue::~ElasticTaskQueue() { shutdown(); }

void ElasticTaskQueue::enqueue(std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  tasks_.push_back(std::move(fn));
  if (idle_ < tasks_.size() && threads_ < max_threads_) {
    ++threads_;
    std::thread([this] { worker(); }).detach();
  } else {
    cv_.notify_one();
  }
}

void ElasticTaskQueue::shutdown() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  cv_.notify_all();
  // Wait for the workers to finish what they hold, so none outlives the queue.
  done_cv_.wait(lock, [this] { return threads_ == 0; });
}

void ElasticTaskQueue::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool got = cv_.wait_for(lock, kIdleWorkerLifetime, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty() && (stopping_ || (!got && threads_ > min_threads_))) break;
    if (tasks_.empty()) continue;
    auto fn = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    fn();
    lock.lock();
  }
  --threads_;
  done_cv_.notify_all();
}

std::unique_ptr<httplib::Server> make_server() {
  auto server = std::make_unique<httplib::Server>();
  server->new_task_queue = [] { return new ElasticTaskQueue(); };
  server->set_payload_max_length(MAX_BODY_BYTES);
  server->set_keep_alive_timeout(5);
  server->set_read_timeout(30, 0);
  server->set_write_timeout(30, 0);
  return server;
}

void reply_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(json::compact(body), "application/json");
}

}  // namespace quenlow::http
