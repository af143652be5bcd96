// Keys from the terminal: raw bytes read without blocking, decoded by KeyDecoder.
#include "platform/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "platform/terminal_signals.h"

namespace korv {

// Turns raw terminal bytes into key codes. ReadAvailable waits in poll, feeds one read to the
// decoder and notes the time; TakeKey hands out the queued keys one by one. ReadFull blocks until
// a key comes, while PollFull returns 0 when there is none. Both flush a sequence that has stayed
// incomplete for escDelayMs_, so an unfinished one cannot hold up input.
TerminalKeys::TerminalKeys(int fd, Clock& clock, uint32_t escDelayMs)
    : fd_(fd), clock_(clock), escDelayMs_(escDelayMs) {}

bool TerminalKeys::TakeKey(uint16_t& key) {
  if (next_ < ready_.size()) {
    key = ready_[next_++];
    if (next_ == ready_.size()) {
      ready_.clear();
      next_ = 0;
    }
    return true;
  }
  return false;
}

void TerminalKeys::ReadAvailable(int timeoutMs) {
  struct pollfd p {fd_, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r < 0) {
    // SIGWINCH interrupts poll; the resize is handled here and no bytes are read.
    if (errno == EINTR && ResizePending() && onResize) onResize();
    return;
  }
  if (r == 0) return;
  char buf[256];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    // The terminal has gone: end as a hang-up does.
    raise(SIGHUP);
    throw std::runtime_error("terminal input closed");
  }
  if (follow_) decoder_.SetDoubleByte(follow_->doubleByte);
  decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), ready_);
  lastByteMs_ = clock_.NowMs();
}

uint16_t TerminalKeys::ReadFull() {
  for (;;) {
    uint16_t k;
    if (TakeKey(k)) return k;
    if (beforeWait) beforeWait();
    // Waits without limit unless a sequence is pending: with a delay of 50 ms and 20 ms of quiet,
    // poll gets 30.
    int timeout = -1;
    if (decoder_.Pending()) {
      const uint64_t quiet = clock_.NowMs() - lastByteMs_;
      if (quiet >= escDelayMs_) {
        decoder_.Flush(ready_);
        continue;
      }
      timeout = static_cast<int>(escDelayMs_ - quiet);
    }
    ReadAvailable(timeout);
  }
}

uint16_t TerminalKeys::PollFull() {
  uint16_t k;
  if (TakeKey(k)) return k;
  if (beforeWait) beforeWait();
  ReadAvailable(0);
  if (decoder_.Pending() && clock_.NowMs() - lastByteMs_ >= escDelayMs_) decoder_.Flush(ready_);
  return TakeKey(k) ? k : 0;
}

}  // namespace korv
