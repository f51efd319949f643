// A driver for the fuzz harnesses without libFuzzer (the GCC test build): replays every file of the
// corpus folders, then feeds random mutations of those files (byte flips, inserts, deletes, copies,
// splices, dictionary tokens) for a few seconds from a fixed seed. Not coverage-guided, but it runs
// each harness's checks on inputs near the corpus on every test run.
//
//   fuzz_<name> [--corpus DIR]... [--dict FILE]... [--seconds N] [--seed N] [--crash-dir DIR] [FILE]...
//
// Files named on the command line are replayed alone (a saved crash input). When an input stops the
// run (a sanitizer report, a failed check, a crash), it is written to <crash-dir>/crash-<harness>
// first, so it can be replayed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Present in sanitizer builds: called when a sanitizer ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

// A UBSan report ends the run with an abort, which the handlers below see (its own exit skips them).
extern "C" const char* __ubsan_default_options() {
  return "abort_on_error=1:print_stacktrace=1";
}

namespace {

namespace fs = std::filesystem;

// The input being run and where to save it; read by the death handlers.
const std::string* g_current = nullptr;
char g_crash_file[4096] = {0};

// Async-signal-safe: plain open/write/close.
void save_current() {
  static volatile sig_atomic_t saved = 0;
  if (saved || !g_current || !g_crash_file[0]) return;
  saved = 1;
  const int fd = ::open(g_crash_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const char* p = g_current->data();
  size_t left = g_current->size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  const char note[] = "\nfuzz: the input that stopped the run is saved in ";
  (void)!::write(2, note, sizeof note - 1);
  (void)!::write(2, g_crash_file, std::strlen(g_crash_file));
  (void)!::write(2, "\n", 1);
}

extern "C" void on_fatal_signal(int sig) {
  save_current();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One dictionary line: name="value" or "value", with \\, \" and \xNN escapes; comments start with #.
bool parse_dict_line(const std::string& line, std::string& out) {
  const auto open = line.find('"');
  const auto close = line.rfind('"');
  if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) return false;
  out.clear();
  for (size_t i = open + 1; i < close; ++i) {
    if (line[i] != '\\' || i + 1 >= close) {
      out += line[i];
      continue;
    }
    const char c = line[++i];
    if (c == 'x' && i + 2 < close) {
      out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

class Mutator {
 public:
  Mutator(uint64_t seed, std::vector<std::string> dict) : rng_(seed), dict_(std::move(dict)) {}

  std::string mutate(const std::vector<std::string>& corpus) {
    std::string s = corpus[below(corpus.size())];
    const size_t rounds = 1 + below(4);
    for (size_t r = 0; r < rounds; ++r) step(s, corpus);
    if (s.size() > kMaxSize) s.resize(kMaxSize);
    return s;
  }

 private:
  static constexpr size_t kMaxSize = 64 * 1024;

  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  void step(std::string& s, const std::vector<std::string>& corpus) {
    static const char* const kInteresting[] = {"0",
                                               "-1",
                                               "18446744073709551615",
                                               "9223372036854775808",
                                               "-9223372036854775809",
                                               "1e308",
                                               "1e999",
                                               "0.5",
                                               "null",
                                               "\"\"",
                                               "[]",
                                               "{}",
                                               "\xff",
                                               "\xc3\xa9",
                                               "\r\n"};
    switch (below(9)) {
      case 0:  // flip a bit
        if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:  // a random byte in
        s.insert(s.begin() + static_cast<long>(below(s.size() + 1)), static_cast<char>(below(256)));
        break;
      case 2: {  // a range out
        if (s.empty()) break;
        const size_t at = below(s.size());
        s.erase(at, 1 + below(std::min<size_t>(16, s.size() - at)));
        break;
      }
      case 3: {  // a range copied elsewhere
        if (s.empty()) break;
        const size_t at = below(s.size());
        const std::string piece = s.substr(at, 1 + below(std::min<size_t>(64, s.size() - at)));
        s.insert(below(s.size() + 1), piece);
        break;
      }
      case 4: {  // spliced with another entry
        const std::string& other = corpus[below(corpus.size())];
        const size_t cut = below(s.size() + 1);
        s = s.substr(0, cut) + other.substr(below(other.size() + 1));
        break;
      }
      case 5:
      case 6:  // a dictionary token in, or over
        if (dict_.empty()) break;
        if (below(2) == 0 || s.empty()) {
          s.insert(below(s.size() + 1), dict_[below(dict_.size())]);
        } else {
          const std::string& token = dict_[below(dict_.size())];
          const size_t at = below(s.size());
          s.replace(at, std::min(token.size(), s.size() - at), token);
        }
        break;
      case 7:  // an edge value in
        s.insert(below(s.size() + 1), kInteresting[below(std::size(kInteresting))]);
        break;
      case 8:  // a byte set to a random value
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
    }
  }

  std::mt19937_64 rng_;
  std::vector<std::string> dict_;
};

int run_one(const std::string& input) {
  g_current = &input;
  const int rc = LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  g_current = nullptr;
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> corpus_dirs, files;
  std::vector<fs::path> dict_files;
  fs::path crash_dir = fs::current_path();
  double seconds = 0;
  uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--corpus")
      corpus_dirs.emplace_back(next());
    else if (a == "--dict")
      dict_files.emplace_back(next());
    else if (a == "--seconds")
      seconds = std::stod(next());
    else if (a == "--seed")
      seed = std::stoull(next());
    else if (a == "--crash-dir")
      crash_dir = next();
    else
      files.emplace_back(a);
  }

  const std::string name = fs::path(argv[0]).filename().string();
  fs::create_directories(crash_dir);
  std::snprintf(g_crash_file, sizeof g_crash_file, "%s", (crash_dir / ("crash-" + name)).c_str());
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(save_current);
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, on_fatal_signal);
  std::set_terminate([] {
    save_current();
    std::abort();
  });

  std::vector<std::string> corpus;
  for (const auto& dir : corpus_dirs) {
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());  // the same order on every run
    for (const auto& p : entries) corpus.push_back(read_all(p));
  }
  for (const auto& f : files) corpus.push_back(read_all(f));
  if (corpus.empty()) corpus.emplace_back();

  size_t replayed = 0;
  for (const auto& input : corpus) {
    run_one(input);
    ++replayed;
  }

  std::vector<std::string> dict;
  for (const auto& dict_file : dict_files) {
    std::ifstream in(dict_file);
    std::string line, token;
    while (std::getline(in, line))
      if (parse_dict_line(line, token)) dict.push_back(token);
  }

  size_t mutated = 0;
  if (seconds > 0) {
    Mutator mutator(seed, std::move(dict));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      run_one(mutator.mutate(corpus));
      ++mutated;
    }
  }
  std::fprintf(stderr, "%s: replayed %zu corpus inputs, ran %zu mutated inputs (seed %llu)\n", name.c_str(),
               replayed, mutated, static_cast<unsigned long long>(seed));
  return 0;
}
