#pragma once
// A program run to its end with exactly the environment a test gives it (so it never
// sees the user's HOME or backup folder), its standard output and error taken apart,
// and a time bound: a run that has not ended by then is killed and fails the test,
// instead of blocking it (a program waiting on a FIFO).
//
//   const ToolRun r = RunTool(romtool, {"check", map}, {"HOME=" + home});
//   EXPECT_EQ(r.status, 1);
//
// Without an environment the run inherits the test's own (its private HOME and folders).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace korv::test {

struct ToolRun {
  int status = -1;  // exit status; -1 when it did not end in time (it was killed) or died
  std::string out, err;
};

inline ToolRun RunTool(const std::string& binary, std::vector<std::string> args, std::vector<std::string> env,
                       int seconds = 30) {
  using Clock = std::chrono::steady_clock;
  args.insert(args.begin(), binary);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  env.push_back("PATH=/usr/bin:/bin");
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ToolRun run;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open = pid > 0 ? 2 : 0;
  while (open > 0 && Clock::now() < end) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (pid <= 0) return run;
  int status = 0;
  if (open > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    run.err += "[killed: still running after " + std::to_string(seconds) + " s]";
    return run;
  }
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline ToolRun RunTool(const std::string& binary, std::vector<std::string> args, int seconds = 90) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("PATH=", 0) != 0) env.emplace_back(*e);
  return RunTool(binary, std::move(args), std::move(env), seconds);
}

}  // namespace korv::test
