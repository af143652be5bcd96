#pragma once
// Millisecond time. All pacing of the link is by fixed waits; tests replace the
// real clock with a virtual one that advances only when waited on.
#include <cstdint>
#include <functional>

namespace korv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void WaitMs(uint32_t ms) = 0;
};

class RealClock : public Clock {
 public:
  uint64_t NowMs() override;
  void WaitMs(uint32_t ms) override;
};

// Time passes only through WaitMs (and Advance). A hook runs on every advance so an
// in-process peer (the pager simulator) can act at the right virtual moment.
class VirtualClock : public Clock {
 public:
  uint64_t NowMs() override { return now_; }
  void WaitMs(uint32_t ms) override { Advance(ms); }
  void Advance(uint64_t ms) {
    now_ += ms;
    if (onAdvance) onAdvance(now_);
  }
  std::function<void(uint64_t)> onAdvance;

 private:
  uint64_t now_ = 0;
};

}  // namespace korv
