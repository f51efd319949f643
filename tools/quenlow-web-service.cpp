// A stand-in of the maker's web service on 127.0.0.1, for connecting the demo app to a "web account" by hand:
// it answers the pairing calls and approves a waiting PC after a few polls, or when its approval page's
// Connect button is pressed.
//   quenlow-web-service [--port N] [--approve-after-polls N]
// Prints its base address (for TSY_WEB_BASE), then serves until interrupted.
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/web_service.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage(const std::string& why) {
  std::fputs(fmt::format("{}\nusage: quenlow-web-service [--port N] [--approve-after-polls N]\n"
                         "  --port N                 the port on 127.0.0.1 (default 8278; 0: any free port)\n"
                         "  --approve-after-polls N  approve a waiting PC on its Nth poll (default 3; 0: only from\n"
                         "                           the approval page)\n",
                         why)
                 .c_str(),
             stderr);
  return 2;
}

// A whole number from `min` to `max`, or nothing.
std::optional<int> whole(const std::string& text, int min, int max) {
  try {
    size_t used = 0;
    const int n = std::stoi(text, &used);
    if (used != text.size() || n < min || n > max) return std::nullopt;
    return n;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quenlow;
  tools::WebService::Options options;
  options.port = 8278;
  options.approve_after_polls = 3;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return usage("A stand-in of the web service for trying web pairing.");
    if (a != "--port" && a != "--approve-after-polls") return usage("unknown argument " + a);
    if (i + 1 >= args.size()) return usage(a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--port") {
      const auto port = whole(v, 0, 65535);
      if (!port) return usage("bad port " + v);
      options.port = *port;
    } else {
      const auto polls = whole(v, 0, 1000000);
      if (!polls) return usage("bad number of polls " + v);
      // The service's own "never by itself" is -1; 0 reads better on a command line.
      options.approve_after_polls = *polls == 0 ? -1 : *polls;
    }
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  try {
    tools::WebService service(options);
    std::printf("web service stand-in at %s\n", service.base_url().c_str());
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("%zu calls\n", service.calls().size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
