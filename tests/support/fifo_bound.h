#pragma once
// Files that are not regular files, and a bound on a call that might wait on one forever.
// A call given a FIFO that opens or reads it blocks until someone opens the other end;
// WithinBound runs the call on a thread and, when it has not returned in time, fails the
// test and opens the FIFO from both ends itself, so that the call returns and the test
// ends instead of hanging.
//
//   const Fifo fifo(dir / "pipe.ROM");
//   ASSERT_TRUE(fifo.made);
//   const auto r = WithinBound(fifo, [&] { return LoadRomMap(fifo.path, options, sink, map); });
//   ASSERT_TRUE(r);  // false: it hung
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace korv::test {

struct Fifo {
  explicit Fifo(const std::filesystem::path& p) : path(p.string()), made(mkfifo(path.c_str(), 0600) == 0) {}
  // Opens and closes both ends: a reader or writer waiting on it goes on (a reader then
  // sees the end of the file).
  void Release() const {
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    char drain[4096];
    while (read(fd, drain, sizeof drain) > 0) {
    }
    close(fd);
  }
  std::string path;
  bool made;
};

// The result of call(), or none when it had not returned within `limit` (a failure of
// the test, its result thrown away once the FIFO has let it go).
template <typename Call>
auto WithinBound(const Fifo& fifo, Call&& call, std::chrono::seconds limit = std::chrono::seconds(10))
    -> std::optional<decltype(call())> {
  std::packaged_task<decltype(call())()> task(std::forward<Call>(call));
  auto result = task.get_future();
  std::thread worker(std::move(task));
  if (result.wait_for(limit) == std::future_status::ready) {
    worker.join();
    return result.get();
  }
  ADD_FAILURE() << "still waiting on " << fifo.path << " after " << limit.count() << " s";
  signal(SIGPIPE, SIG_IGN);  // a writer let go may write on after the last reader has gone
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) fifo.Release();
  worker.join();
  return std::nullopt;
}

}  // namespace korv::test
