// Whatever a peer sends: the record reader and the link's record receiver must end,
// and never write outside the part of the image they were given.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "RWROM/image.h"
#include "RWROM/transfers.h"
#include "link/link.h"
#include "link/records.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "ui/sink.h"

namespace {

// The peer's bytes, a few at a time, as a line would deliver them.
class FuzzLine : public korv::ByteLine {
 public:
  FuzzLine(const uint8_t* data, size_t size, korv::Clock& clock) : data_(data), size_(size), clock_(clock) {}
  bool Configure(const korv::PortSettings&, std::string*) override { return true; }
  void SetModemControl(bool, bool) override {}
  size_t Read(uint8_t* buffer, size_t n) override {
    const size_t k = std::min({n, size_ - at_, size_t{7}});
    std::copy(data_ + at_, data_ + at_ + k, buffer);
    at_ += k;
    return k;
  }
  bool Write(uint8_t) override { return true; }
  void WaitReadable(uint32_t ms) override { clock_.WaitMs(ms); }
  void Purge() override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  korv::Clock& clock_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader alone: a complete record always has a matching checksum.
  korv::RecordReader reader;
  for (size_t i = 0; i < size; ++i)
    if (reader.Feed(data[i]) == korv::RecordReader::kComplete && !reader.record().ChecksumMatches()) std::abort();

  if (size < 2) return 0;
  // The first two bytes choose the part of the image the transfer may fill.
  const int first = data[0] * 2;
  const int last = std::min(first + data[1] * 2, korv::kRomSize - 1);
  korv::VirtualClock clock;
  korv::RecordingSink sink;
  korv::Settings settings;
  korv::SerialPort port(clock, [&](int, std::string*) { return std::make_unique<FuzzLine>(data + 2, size - 2, clock); });
  korv::LinkOptions options;
  options.receiveTries = 3;
  options.byteDelayMs = 0;
  korv::PagerLink link(port, clock, sink, settings, options);
  if (korv::OpenLink(link, korv::PortSettings{}) != 1) std::abort();
  korv::EnablePortInterrupt(link, 1);

  std::array<uint8_t, korv::kRomSize> target;
  target.fill(0xA5);
  korv::ImageArea allowed{first, last, true};
  const int r = korv::ReceiveRecords(link, korv::kCmdReadAll, target, allowed);
  if (r != korv::kTransferOk && r != korv::kTransferNoAck && r != korv::kTransferBadRecord &&
      r != korv::kTransferBadChecksum)
    std::abort();
  for (int a = 0; a < korv::kRomSize; ++a)
    if (!allowed.Contains(a) && target[static_cast<size_t>(a)] != 0xA5) std::abort();
  return 0;
}
