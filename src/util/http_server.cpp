/*
 * Runs httplib servers on a pool of workers that grows with demand, and sends reply bodies
 * compressed where the client accepts it. make_server ties the pool and the limits to a Server.
 * For a reply, send chooses an encoding from the content type, the size and the Accept-Encoding
 * header, takes the matching bytes from the Body, and gives httplib a provider that write_slice
 * serves. The pool's counters and queue are shared by its workers under one mutex, while a Body
 * makes each compressed form under its own once_flag.
 */
#include "util/http_server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <thread>

#include "platform/net.h"
#include "util/compress.h"

namespace quenlow::http {

namespace {
constexpr auto kIdleWorkerLifetime = std::chrono::seconds(30);
}

// Starts no thread. Workers come from enqueue alone, and min_threads is just the number that idle
// time-outs don't go below.
ElasticTaskQueue::ElasticTaskQueue(size_t min_threads, size_t max_threads)
    : min_threads_(min_threads), max_threads_(max_threads) {}

ElasticTaskQueue::~ElasticTaskQueue() { shutdown(); }

void ElasticTaskQueue::enqueue(std::function<void()> fn) {
  std::unique_lock lock(mutex_);
  // A task that arrives after shutdown began is dropped without being run.
  if (stopping_) return;
  tasks_.push_back(std::move(fn));
  // A worker that was notified but hasn't woken yet still counts as idle, so the whole queue is
  // compared, not just idle_ with 0: with one idle worker and two queued tasks, a second worker
  // starts.
  if (idle_ < tasks_.size() && threads_ < max_threads_) {
    // Counted here, under the lock, and not in the new thread: shutdown then waits even for a
    // worker that hasn't begun to run. The threads are detached, so this count takes the place of
    // a join.
    ++threads_;
    std::thread([this] { worker(); }).detach();
  } else {
    // At the thread limit there may be nobody to wake. The task then stays queued until a worker
    // finishes its current one and sees that the queue isn't empty.
    cv_.notify_one();
  }
}

// Tasks already queued still run, since a worker leaves only when the queue is empty. A second
// call, such as the destructor's, finds no threads left and returns at once.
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
    // `got` is false only after a full idle period with nothing to do. With five workers and a
    // minimum of four, the first to time out leaves and the rest keep waiting.
    if (tasks_.empty() && (stopping_ || (!got && threads_ > min_threads_))) break;
    if (tasks_.empty()) continue;
    auto fn = std::move(tasks_.front());
    tasks_.pop_front();
    // Tasks run unlocked, otherwise no other worker could take a task and enqueue would block.
    lock.unlock();
    fn();
    lock.lock();
  }
  --threads_;
  // Notified with the lock still held, so shutdown can't return, and the queue can't be destroyed,
  // before this call is done with the condition variable.
  done_cv_.notify_all();
}

Server::Server() {
  // The callback holds its own share of the atomic and no pointer to the server. It runs while
  // httplib sets up the socket, before the bind.
  set_socket_options([listening = listening_](socket_t sock) {
    platform::prepare_listen_socket(sock);
    listening->store(static_cast<long long>(sock));
  });
}

bool Server::bind_to_port(const std::string& host, int port, int socket_flags) {
  if (!httplib::Server::bind_to_port(host, port, socket_flags)) return false;
  // Comes after the bind because httplib's bind also starts listening, with its own backlog.
  deepen_queue();
  return true;
}

int Server::bind_to_any_port(const std::string& host, int socket_flags) {
  const int port = httplib::Server::bind_to_any_port(host, socket_flags);
  if (port > 0) deepen_queue();
  return port;
}

void Server::deepen_queue() {
  if (const long long sock = listening_->load(); sock >= 0) platform::deepen_listen_queue(sock);
}

std::unique_ptr<Server> make_server() {
  auto server = std::make_unique<Server>();
  // httplib takes ownership of the raw pointer.
  server->new_task_queue = [] { return new ElasticTaskQueue(); };
  server->set_payload_max_length(MAX_BODY_BYTES);
  // In seconds. An idle connection occupies a worker for this long at most.
  server->set_keep_alive_timeout(5);
  server->set_read_timeout(30, 0);
  server->set_write_timeout(30, 0);
  server->set_keep_alive_max_count(KEEP_ALIVE_MAX_REQUESTS);
  server->set_tcp_nodelay(true);
  return server;
}

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The q value of one Accept-Encoding element's parameters ("q=0.5"); 1 when not given.
double quality(std::string_view params) {
  // Parameters other than q are skipped and the first q decides: "level=1;q=0" gives 0. The result
  // is just 0 or 1, as pick_encoding only asks whether it is above 0.
  while (!params.empty()) {
    const auto semi = params.find(';');
    const std::string_view param = trimmed(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (param.size() < 2 || std::tolower(static_cast<unsigned char>(param[0])) != 'q' || param[1] != '=') continue;
    const std::string_view value = trimmed(param.substr(2));
    // "0", "0.", "0.000" refuse; anything else (a positive number) accepts.
    return value.find_first_not_of("0.") == std::string_view::npos ? 0.0 : 1.0;
  }
  return 1.0;
}

}  // namespace

Encoding pick_encoding(std::string_view accept_encoding) {
  std::optional<bool> br, gzip, any;  // named and accepted (true) or refused (false)
  while (!accept_encoding.empty()) {
    const auto comma = accept_encoding.find(',');
    const std::string_view element = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    const auto semi = element.find(';');
    const std::string_view coding = trimmed(element.substr(0, semi));
    const bool accepted = quality(semi == std::string_view::npos ? std::string_view() : element.substr(semi + 1)) > 0;
    if (same_letters(coding, "br")) br = accepted;
    if (same_letters(coding, "gzip") || same_letters(coding, "x-gzip")) gzip = accepted;
    if (coding == "*") any = accepted;
  }
  // "*" stands for every coding the header does not name.
  const bool any_ok = any.value_or(false);
  // Unset and refused must stay apart: for "gzip;q=0, *", br is unset and follows "*", while gzip
  // stays refused even if Brotli isn't available. An empty header leaves all three unset and gives
  // identity.
  if (br.value_or(any_ok) && compress::brotli_available()) return Encoding::br;
  if (gzip.value_or(any_ok)) return Encoding::gzip;
  return Encoding::identity;
}

const char* encoding_name(Encoding e) {
  switch (e) {
    case Encoding::br: return "br";
    case Encoding::gzip: return "gzip";
    case Encoding::identity: break;
  }
  return "";
}

bool compressible(std::string_view content_type) {
  // Parameters are cut off first, so "application/json; charset=utf-8" matches. The comparison is
  // case-sensitive.
  const std::string_view type = trimmed(content_type.substr(0, content_type.find(';')));
  if (type.rfind("text/", 0) == 0) return type != "text/event-stream";
  return type == "application/json" || type == "application/javascript" || type == "image/svg+xml" ||
         type == "application/xml" || type == "application/manifest+json";
}

const std::string& Body::bytes(Encoding e) const {
  Form* form = e == Encoding::gzip ? &gzip_ : e == Encoding::br ? &br_ : nullptr;
  if (!form) return text_;
  // Threads asking for the same form wait here while the first one compresses. The exception is
  // caught inside the call, so a failure counts as done and is not tried again.
  std::call_once(form->once, [&] {
    try {
      form->bytes = e == Encoding::gzip ? compress::gzip(text_) : compress::brotli(text_);
    } catch (const std::exception&) {
      form->bytes.reset();  // sent plain instead
    }
  });
  return form->bytes ? *form->bytes : text_;
}

void send(const httplib::Request& req, httplib::Response& res, std::shared_ptr<const Body> body,
          const std::string& content_type) {
  const std::string& text = body->text();
  // An empty body can't go through the provider: write_slice gives false when the offset, 0, is
  // not below the size.
  if (text.empty()) {
    res.set_content(std::string(), content_type);
    return;
  }
  Encoding encoding = Encoding::identity;
  if (compressible(content_type)) {
    // Caches between us and the client must keep the encodings apart.
    res.set_header("Vary", "Accept-Encoding");
    if (text.size() > COMPRESS_MIN_BYTES) encoding = pick_encoding(req.get_header_value("Accept-Encoding"));
  }
  // Refers to a string inside the Body. The provider captures its own share of the Body, which
  // keeps this reference valid after send returns.
  const std::string& bytes = body->bytes(encoding);
  // Compares addresses, not contents: bytes() returns the text itself for identity and also when
  // compressing failed, and then no encoding may be claimed.
  if (&bytes != &text) res.set_header("Content-Encoding", encoding_name(encoding));
  // A body given by length and provider, not res.body: httplib compresses res.body by itself
  // whenever the client offers an encoding, and leaves a sized provider's bytes alone.
  res.set_content_provider(bytes.size(), content_type,
                           [body = std::move(body), &bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                             return write_slice(sink, bytes, offset, length);
                           });
}

void send(const httplib::Request& req, httplib::Response& res, std::string body, const std::string& content_type) {
  send(req, res, std::make_shared<const Body>(std::move(body)), content_type);
}

void reply_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  // Shared with the provider, which httplib calls after this function has returned.
  auto text = std::make_shared<const std::string>(json::compact(body));
  // Through a sized provider so httplib's compressor leaves it alone (see send).
  res.set_content_provider(text->size(), "application/json",
                           [text](size_t offset, size_t length, httplib::DataSink& sink) {
                             return write_slice(sink, *text, offset, length);
                           });
}

bool write_slice(httplib::DataSink& sink, std::string_view bytes, size_t offset, size_t length) {
  if (offset >= bytes.size()) return false;
  // Subtracting can't wrap after the check above, whereas offset + length could. For 10 bytes,
  // offset 8 and length 5, it writes 2 bytes and gives false.
  const size_t n = std::min(length, bytes.size() - offset);
  return sink.write(bytes.data() + offset, n) && n == length;
}

}  // namespace quenlow::http
