#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korv {

namespace {

std::string Why(const std::string& path, int err) { return path + ": " + std::strerror(err); }

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, std::string* why) {
  // Non-blocking so that a FIFO cannot hold the open; the mode is checked before use.
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (why) *why = errno == ELOOP ? path + ": a symbolic link (not followed)" : Why(path, errno);
    return nullptr;
  }
  struct stat st {};
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    const std::string reason = statted ? path + ": not a regular file" : Why(path, errno);
    close(fd);
    if (why) *why = reason;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::unique_ptr<AppendFile>(new AppendFile(fd, path));
}

AppendFile::~AppendFile() { close(fd_); }

bool AppendFile::Lock(std::string* why) {
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (why) *why = errno == EWOULDBLOCK ? path_ + ": in use by another program" : Why(path_, errno);
  return false;
}

std::optional<std::string> AppendFile::Content(std::string* why) const {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (why) *why = Why(path_, errno);
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

bool AppendFile::Append(std::string_view text, std::string* why) {
  ssize_t n;
  do n = write(fd_, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (why) *why = Why(path_, errno);
    return false;
  }
  if (static_cast<size_t>(n) != text.size()) {
    if (why) *why = path_ + ": only part of a line written (is the disk full?)";
    return false;
  }
  if (fdatasync(fd_) != 0) {
    if (why) *why = Why(path_, errno);
    return false;
  }
  return true;
}

}  // namespace korv
