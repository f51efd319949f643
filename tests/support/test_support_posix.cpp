// Child programs and the environment on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include <httplib.h>

#include "support/test_support.h"

namespace quenlow::testing {

void set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void unset_env(const char* name) { ::unsetenv(name); }

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const fs::path& output_dir) {
  // Numbers the output files, so two children of the same program in one folder don't overwrite
  // each other's output.
  static int counter = 0;
  const std::string stem = program.filename().string() + "-" + std::to_string(++counter);
  out_ = output_dir / (stem + ".out");
  err_ = output_dir / (stem + ".err");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The child gets its own process group, so a Ctrl-C in the terminal isn't delivered to it along
  // with the test. If execv fails, _exit ends it with 127 without running the test's exit handlers
  // or flushing its buffers a second time.
  if (pid_ == 0) {
    ::setpgid(0, 0);
    int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    // `all` owns the characters that argv points into, so it must stay alive and unchanged until
    // execv.
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (running()) {
    signal(SIGKILL);
    wait(std::chrono::seconds(10));
  }
}

bool ChildProcess::running() {
  // Once the child is reaped its pid may be given to another process, so a stored exit code ends
  // all further waitpid and kill calls.
  if (exit_code_ || pid_ <= 0) return false;
  int status = 0;
  const int r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return r == 0;
}

void ChildProcess::signal(int sig) {
  // The pid check matters: kill with -1 would signal every process the user may reach.
  if (pid_ > 0 && !exit_code_) ::kill(pid_, sig);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  // running() does the reaping and fills exit_code_, so on a time-out it is still empty.
  wait_until([this] { return !running(); }, timeout);
  return exit_code_;
}

std::string ChildProcess::stdout_text() const { return read_text(out_); }
std::string ChildProcess::stderr_text() const { return read_text(err_); }

RunningDashboard::RunningDashboard(const fs::path& root, const std::string& program,
                                   std::map<std::string, std::string> env) {
  fs::create_directories(root / "data");
  fs::create_directories(root / "app" / "dashboard" / "static");
  port_ = free_port();
  // emplace leaves an existing key alone, so a value passed in by the caller wins over these
  // defaults.
  env.emplace("HOLLIN_DATA", (root / "data").string());
  env.emplace("HL_APP_DIR", (root / "app").string());
  env.emplace("VRK_DASHBOARD_PORT", std::to_string(port_));
  env.emplace("HL_NO_WATCHER", "1");
  std::vector<std::string> args;
  if (program == "quenlow") {
    // Nothing is bound to port_ yet, so free_port may hand out the same number again.
    int receiver = free_port();
    while (receiver == port_) receiver = free_port();
    env.emplace("VRK_RECEIVER_PORT", std::to_string(receiver));
    env.emplace("HL_NO_TRAY", "1");
    args.push_back("--background");
  }
  child_ = std::make_unique<ChildProcess>(bin_dir() / program, args, env, root);
  const int port = port_;
  // Any HTTP response counts as ready, whatever its status. When none comes, the throw destroys
  // child_, which kills the program.
  if (!wait_until([port] { return bool(httplib::Client("127.0.0.1", port).Get("/api/version")); }))
    throw std::runtime_error(program + " did not answer: " + child_->stdout_text() + child_->stderr_text());
}

}  // namespace quenlow::testing
