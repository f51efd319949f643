#include "catalog/fetch_catalog.h"
#include "base/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "base/paths.h"
#include "platform/system.h"
#include "util/files.h"
#include "util/http_client.h"
#include "util/json.h"
#include "util/text.h"

namespace quenlow::fetch_catalog {

namespace {


// Each worker keeps one connection and reuses it while the host stays the same. A plain pointer,
// closed by close_connection before the thread ends: a thread_local with a destructor is unsafe
// on the Windows toolchain (its storage may be gone when the thread ends).
thread_local http_client::Connection* t_connection = nullptr;

void close_connection() {
  delete t_connection;
  t_connection = nullptr;
}

http_client::Connection& connection_for(const http_client::Url& url) {
  if (!t_connection || t_connection->origin() != url.origin()) {
    http_client::Options options;
    options.timeout = TIMEOUT;
    close_connection();
    t_connection = new http_client::Connection(url, options);
  }
  return *t_connection;
}

// Names that become folder names: lower-case letters, digits and "_" only.
bool safe_category(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Item ids come from the site and become file names and address paths, so only plain ids pass.
std::optional<std::string> safe_id(const Json& id) {
  std::string text;
  if (id.is_number_integer())
    text = id.dump();
  else if (id.is_string())
    text = id.get<std::string>();
  else
    return std::nullopt;
  if (text.empty() || text.size() > 128 || text[0] == '.') return std::nullopt;
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
  if (!plain) return std::nullopt;
  return text;
}

void print_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string strip_trailing_slashes(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

std::string catalog_base() {
  std::string base;
  if (auto env = platform::env("HL_CATALOG_BASE"); env && !text::trim(*env).empty()) {
    base = text::trim(*env);
  } else {
    const Json settings = settings::load();
    if (auto it = settings.find("catalog_base");
        it != settings.end() && it->is_string() && !text::trim(it->get<std::string>()).empty())
      base = text::trim(it->get<std::string>());
    else
      base = std::string(DEFAULT_CATALOG_BASE);
  }
  http_client::parse_url(base);  // refuses anything but https, or http to this machine
  return strip_trailing_slashes(base);
}

std::string get(const std::string& address, const Retry& retry) {
  const http_client::Url url = http_client::parse_url(address);
  const http_client::Headers headers = {{"User-Agent", std::string(USER_AGENT)}};
  const int attempts = std::max(1, retry.attempts);
  for (int attempt = 1;; ++attempt) {
    std::string error;
    http_client::Connection& connection = connection_for(url);
    try {
      http_client::Response response = connection.get(url.target, headers);
      if (response.status == 200) return std::move(response.body);
      if (response.status == 404) throw NotFound("HTTP 404");
      error = fmt::format("HTTP {}", response.status);
    } catch (const http_client::NetworkError& e) {
      error = e.what();
    }
    // The connection may be in any state after a failure; start clean next time.
    close_connection();
    if (attempt >= attempts) throw std::runtime_error(error);
    const auto wait = std::chrono::milliseconds(1000 * attempt);
    if (retry.sleep)
      retry.sleep(wait);
    else
      std::this_thread::sleep_for(wait);
  }
}

void save(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  if (json::try_parse(bytes).is_discarded()) throw std::runtime_error("the reply is not JSON");
  files::write_atomic(path, bytes);
}

std::vector<std::string> fetch_many(const std::vector<Job>& jobs, const std::string& label,
                                    const Progress& progress, const Retry& retry, int workers) {
  std::vector<std::string> failures;
  if (jobs.empty()) return failures;

  struct Done {
    size_t index = 0;
    bool ok = false;
    std::string body;  // the error's text when not ok
  };
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Done> done;  // guarded by mutex
  std::atomic<size_t> next{0};

  // Joins the workers on every way out; after an error they take no new job.
  struct Pool {
    std::vector<std::thread> threads;
    std::atomic<size_t>& next;
    size_t total;
    ~Pool() {
      next.store(total);
      for (auto& t : threads) t.join();
    }
  } pool{{}, next, jobs.size()};

  const size_t count = std::min<size_t>(std::max(1, workers), jobs.size());
  for (size_t w = 0; w < count; ++w) {
    pool.threads.emplace_back([&] {
      for (;;) {
        const size_t i = next.fetch_add(1);
        if (i >= jobs.size()) break;
        Done d{i, false, {}};
        try {
          // Saved here rather than on the pool's thread: each durable write waits for the disk, and
          // twelve of them in flight share one journal commit instead of queueing one by one.
          save(jobs[i].path, get(jobs[i].address, retry));
          d.ok = true;
        } catch (const std::exception& e) {
          d.body = e.what();
        }
        {
          std::lock_guard lock(mutex);
          done.push_back(std::move(d));
        }
        cv.notify_one();
      }
      close_connection();
    });
  }

  for (size_t finished = 0; finished < jobs.size();) {
    Done d;
    {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return !done.empty(); });
      d = std::move(done.front());
      done.pop_front();
    }
    if (!d.ok) failures.push_back(fmt::format("{}: {}", jobs[d.index].address, d.body));
    ++finished;
    if (finished % 250 == 0 || finished == jobs.size())
      progress(fmt::format("  {}: {}/{}", label, finished, jobs.size()));
  }
  return failures;
}

std::vector<std::string> run(const Options& options) {
  // The connection of /version.txt lives only as long as the run, like the workers'.
  struct CloseConnection {
    ~CloseConnection() { close_connection(); }
  } close_at_end;
  const Progress say = options.progress ? options.progress : Progress(print_line);
  const fs::path dir = options.catalog_dir.empty() ? paths::get().CATALOG : options.catalog_dir;
  std::string base = options.base.empty() ? catalog_base() : strip_trailing_slashes(options.base);
  http_client::parse_url(base);

  std::vector<std::string> details(DEFAULT_DETAILS.begin(), DEFAULT_DETAILS.end());
  for (const std::string& extra : options.details) {
    if (!safe_category(extra))
      throw std::invalid_argument(fmt::format("\"{}\" is not a catalog category name", extra));
    if (std::find(details.begin(), details.end(), extra) == details.end()) details.push_back(extra);
  }

  fs::create_directories(dir);
  const std::string remote = text::trim(get(base + "/version.txt", options.retry));
  const std::optional<std::string> local_text = files::read(dir / "version.txt");
  const bool fresh = options.force || !local_text || text::trim(*local_text) != remote;
  say(fmt::format("catalog version {} ({})", remote, fresh ? "new" : "unchanged"));

  const std::string query = "?version=" + http_client::encode_query_value(remote);
  const auto wanted = [&](const fs::path& path) { return fresh || !fs::exists(path); };

  std::vector<Job> jobs;
  for (std::string_view category : CATEGORIES) {
    fs::path path = dir / "summary" / fmt::format("{}.json", category);
    if (wanted(path)) jobs.push_back({fmt::format("{}/{}/summary.json{}", base, category, query), path});
  }
  for (std::string_view table : TRANSLATIONS) {
    fs::path path = dir / "translations" / fmt::format("{}.json", table);
    if (wanted(path)) jobs.push_back({fmt::format("{}/translations/en/{}.json{}", base, table, query), path});
  }
  std::vector<std::string> failures =
      fetch_many(jobs, "summaries+translations", say, options.retry, options.workers);

  for (const std::string& category : details) {
    const fs::path summary_path = dir / "summary" / (category + ".json");
    const std::optional<std::string> summary_text = files::read(summary_path);
    if (!summary_text) {
      failures.push_back("no summary for " + category);
      continue;
    }
    const Json summary = json::try_parse(*summary_text);
    if (!summary.is_array()) {
      failures.push_back("bad summary for " + category);
      continue;
    }
    std::vector<Job> detail_jobs;
    std::set<std::string> seen;  // an id listed twice is fetched once: two writers of one file would collide
    for (const Json& item : summary) {
      const Json id = item.is_object() && item.contains("id") ? item["id"] : Json();
      const std::optional<std::string> name = safe_id(id);
      if (!name) {
        failures.push_back(fmt::format("{}: unusable item id {}", category, id.dump()));
        continue;
      }
      if (!seen.insert(*name).second) continue;
      fs::path path = dir / category / (*name + ".json");
      if (wanted(path)) detail_jobs.push_back({fmt::format("{}/{}/{}.json{}", base, category, *name, query), path});
    }
    if (detail_jobs.empty()) continue;
    std::vector<std::string> more =
        fetch_many(detail_jobs, category + " details", say, options.retry, options.workers);
    failures.insert(failures.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }

  if (!failures.empty()) {
    std::string text;
    for (size_t i = 0; i < failures.size(); ++i) {
      if (i) text += '\n';
      text += failures[i];
    }
    files::write_atomic(dir / "failures.txt", text);
    say(fmt::format("{} failures (see data/catalog/failures.txt)", failures.size()));
  }
  // With many failures the old version stays, so the next run is fresh again.
  if (failures.size() <= MAX_FAILURES) files::write_atomic(dir / "version.txt", remote);
  say("done");
  return failures;
}

int main(const std::vector<std::string>& args) {
  Options options;
  options.details.clear();  // the command line adds only the categories it names
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--force") {
      options.force = true;
    } else if (args[i] == "--details") {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options.details.push_back(args[++i]);
    } else {
      std::fputs(fmt::format("unknown argument: {}\nusage: quenlow-fetch-catalog [--details [names...]] [--force]\n",
                             args[i])
                     .c_str(),
                 stderr);
      return 2;
    }
  }
  try {
    const std::vector<std::string> failures = run(options);
    return failures.size() > MAX_FAILURES ? 1 : 0;
  } catch (const std::exception& e) {
    std::fputs(fmt::format("catalog download failed: {}\n", e.what()).c_str(), stderr);
    return 1;
  }
}

}  // namespace quenlow::fetch_catalog
