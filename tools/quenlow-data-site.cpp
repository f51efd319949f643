// Serves a folder in the fan data site's layout on 127.0.0.1, for trying the downloader by hand.
//   quenlow-data-site --root DIR [--port N] [--https] [--cert-dir DIR] [--version TEXT]
//                     [--fault PATH=404|500|html|drop|slow[:times]]...
// Prints the base address (and the certificate to trust), then serves until interrupted.
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "lib/data_site.h"
#include "util/files.h"

namespace {

// The handler does nothing but set this flag, as little else is allowed inside a signal handler;
// main looks at it every 200 ms and leaves its loop.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage(const std::string& why) {
  std::fputs(fmt::format("{}\nusage: quenlow-data-site --root DIR [--port N] [--https] [--cert-dir DIR] "
                         "[--version TEXT] [--fault PATH=404|500|html|drop|slow[:times]]...\n",
                         why)
                 .c_str(),
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quenlow;
  tools::DataSite::Options options;
  std::optional<std::string> version;
  std::vector<std::pair<std::string, tools::Fault>> faults;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the option's value, so the loop's next pass starts after it. a still names the
    // option, as it refers to its element in args. Gives nothing when the option is last.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--https") {
      options.https = true;
    } else if (a == "--root" || a == "--port" || a == "--cert-dir" || a == "--version" || a == "--fault") {
      auto v = value();
      if (!v) return usage(a + " needs a value");
      if (a == "--root") options.root = files::from_utf8(*v);
      if (a == "--cert-dir") options.cert_dir = files::from_utf8(*v);
      if (a == "--version") version = *v;
      if (a == "--port") {
        // stoi throws when the text doesn't begin with a number or the number doesn't fit an int.
        try {
          options.port = std::stoi(*v);
        } catch (...) {
          return usage("bad port " + *v);
        }
      }
      if (a == "--fault") {
        // /a.json=slow:2 is split at the first = into the path and slow:2, then at the colon into
        // slow and 2, so a path can't contain an = itself. Without a colon the default count of
        // Fault stands.
        const size_t eq = v->find('=');
        if (eq == std::string::npos) return usage("bad fault " + *v);
        std::string kind = v->substr(eq + 1);
        tools::Fault fault;
        if (const size_t colon = kind.find(':'); colon != std::string::npos) {
          fault.times = std::atoi(kind.c_str() + colon + 1);
          kind.resize(colon);
        }
        if (kind == "404") fault.kind = tools::FaultKind::not_found;
        else if (kind == "500") fault.kind = tools::FaultKind::server_error;
        else if (kind == "html") fault.kind = tools::FaultKind::html;
        else if (kind == "drop") fault.kind = tools::FaultKind::drop;
        else if (kind == "slow") {
          fault.kind = tools::FaultKind::slow;
          fault.delay = std::chrono::seconds(5);
        } else return usage("bad fault kind " + kind);
        // Kept until the site exists, which needs the finished options.
        faults.emplace_back(v->substr(0, eq), fault);
      }
    } else {
      return usage("unknown argument " + a);
    }
  }
  if (options.root.empty()) return usage("--root is required");

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  tools::DataSite site(options);
  // Set only when given, so the site's own version stands otherwise.
  if (version) site.set_version(version);
  for (const auto& [path, fault] : faults) site.set_fault(path, fault);
  std::printf("serving %s at %s\n", files::utf8(options.root).c_str(), site.base_url().c_str());
  if (options.https) std::printf("trust %s (HL_CATALOG_CA_FILE)\n", files::utf8(site.ca_file()).c_str());
  // Output to a pipe or file is buffered in blocks; without the flush, a program waiting for the
  // address might not see it while the site runs.
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::printf("%zu requests\n", site.total_requests());
  return 0;
}
