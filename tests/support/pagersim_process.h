#pragma once
// The pager simulator as a child process, for tests that talk to the real program:
// a private directory for its images, the start (its first output line names the
// terminal to open), the stop (SIGTERM to its pid makes it save its memory) and the
// saved image read back.
//
//   TempDir dir("korv_e2e");
//   PagersimProcess sim;
//   ASSERT_TRUE(sim.Start(KORV_PAGERSIM, {"--map", map, "--model", "KP-100", "--save", dir / "saved.bin"}));
//   ... open sim.Terminal() ...
//   ASSERT_EQ(sim.Stop(), 0);
//   const std::vector<uint8_t> saved = FileBytes(dir.path / "saved.bin");
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace korv::test {

// A fresh directory of its own under the system's temporary one, removed with the
// object (also when an assertion ends the test early).
class TempDir {
 public:
  explicit TempDir(const std::string& tag) {
    std::string templ = (std::filesystem::temp_directory_path() / (tag + "_XXXXXX")).string();
    if (mkdtemp(templ.data())) path = templ;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path path;  // empty when no directory could be made
};

// Every byte of a file; none when it cannot be read.
inline std::vector<uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A running pagersim. Only this child is ever signalled, by its pid; the object
// never outlives it (the destructor stops and reaps it).
class PagersimProcess {
 public:
  PagersimProcess() = default;
  ~PagersimProcess() { Stop(); }
  PagersimProcess(const PagersimProcess&) = delete;
  PagersimProcess& operator=(const PagersimProcess&) = delete;

  // Starts `binary` with args and waits up to `limit` for its first output line.
  // False when it could not start or printed no terminal (a refused argument list:
  // Stop() then gives its exit status).
  bool Start(const std::string& binary, std::vector<std::string> args,
             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (pid_ > 0) return false;
    args.insert(args.begin(), binary);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;  // dup2 onto 1 clears the flag there only
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    terminal_ = pid_ > 0 ? FirstLine(out[0], limit) : std::string();
    close(out[0]);
    return !terminal_.empty();
  }

  // The pseudo-terminal the simulated pager answers on.
  const std::string& Terminal() const { return terminal_; }
  pid_t Pid() const { return pid_; }

  // SIGTERM, then its exit status; -1 when it was not running, ended by a signal or
  // did not end within `limit` (it is then killed, so no test leaves it behind).
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return done == 0 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
  }

 private:
  // The first line written to fd, without its line end; "" when none came in time.
  static std::string FirstLine(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char c;
      if (read(fd, &c, 1) != 1) return {};  // ended without a whole line
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  pid_t pid_ = -1;
  std::string terminal_;
};

}  // namespace korv::test
