// Whatever a peer sends: the record reader, the link's record receiver, the handshake
// and the new-password exchange must end with one of their results, and the receiver
// never writes outside the part of the image it was given.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/handshake/handshake.h"
#include "link/handshake/password.h"
#include "link/line/link.h"
#include "link/line/records.h"
#include "link/line/serial.h"
#include "link/transfers/transfers.h"
#include "model/image/image.h"
#include "platform/clock.h"
#include "platform/sink.h"

namespace {

// The peer's bytes, a few at a time, as a line would deliver them; the peer speaks
// only once the PC has sent something (so the flushes before a command keep them).
class FuzzLine : public korv::ByteLine {
 public:
  FuzzLine(const uint8_t* data, size_t size, korv::Clock& clock) : data_(data), size_(size), clock_(clock) {}
  bool Configure(const korv::PortSettings&, std::string*) override { return true; }
  void SetModemControl(bool, bool) override {}
  size_t Read(uint8_t* buffer, size_t n) override {
    if (!spoken_) return 0;
    const size_t k = std::min({n, size_ - at_, size_t{7}});
    std::copy(data_ + at_, data_ + at_ + k, buffer);
    at_ += k;
    return k;
  }
  bool Write(uint8_t) override { return spoken_ = true; }
  void WaitReadable(uint32_t ms) override { clock_.WaitMs(ms); }
  void Purge() override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool spoken_ = false;
  korv::Clock& clock_;
};

// The handshake and the password exchange draw nothing; a key is never asked for.
class NoScreens : public korv::LinkScreens {
 public:
  void ShowStatus(korv::StatusScreen) override {}
  void CloseTop() override {}
  void ClearScreen() override {}
  uint16_t GetKey() override { std::abort(); }
  void QuitPrompt() override { std::abort(); }
  void Notice(std::string_view, std::string_view, std::string_view) override {}
  void OpenPasswordField(std::string_view, uint8_t) override {}
  void PasswordCell(int, char) override {}
  void ColourPasswordField(uint8_t) override {}
};

// A link over the peer's bytes that gives up after three empty tries.
struct FuzzLink {
  FuzzLink(const uint8_t* data, size_t size)
      : port(clock, [this, data, size](int, std::string*) { return std::make_unique<FuzzLine>(data, size, clock); }),
        link(port, clock, sink, settings, Options()) {
    if (korv::OpenLink(link, korv::PortSettings{}) != korv::LinkOpenResult::Opened) std::abort();
  }
  static korv::LinkOptions Options() {
    korv::LinkOptions o;
    o.receiveTries = 3;
    o.byteDelayMs = 0;
    return o;
  }
  korv::VirtualClock clock;
  korv::RecordingSink sink;
  korv::Settings settings;
  korv::SerialPort port;
  korv::PagerLink link;
};

void ConnectAndSetPassword(const uint8_t* data, size_t size) {
  FuzzLink f(data, size);
  korv::PagerProfile profile;
  profile.modelCode = 0x31;
  profile.hasExceptionCpu = profile.hasReceiptPart = true;
  profile.exceptionCpu = profile.receiptPart = "CPU1,PAR1";
  NoScreens screens;
  korv::Connection c{f.link, screens, profile};
  using korv::HandshakeResult;
  const HandshakeResult h = korv::Handshake(c);
  if (h != HandshakeResult::Open && h != HandshakeResult::PasswordWanted && h != HandshakeResult::Refused &&
      h != HandshakeResult::NoAnswer && h != HandshakeResult::Locked)
    std::abort();
  // What is left of the input answers a new password.
  using korv::NewPasswordResult;
  const NewPasswordResult p = korv::SendNewPassword(f.link);
  if (p != NewPasswordResult::Accepted && p != NewPasswordResult::NoAck && p != NewPasswordResult::NotConfirmed)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader alone: a complete record always has a matching checksum.
  korv::RecordReader reader;
  for (size_t i = 0; i < size; ++i)
    if (reader.Feed(data[i]) == korv::RecordReader::kComplete && !reader.record().ChecksumMatches()) std::abort();

  ConnectAndSetPassword(data, size);

  if (size < 2) return 0;
  // The first two bytes choose the part of the image the transfer may fill.
  const int first = data[0] * 2;
  const int last = std::min(first + data[1] * 2, korv::kRomSize - 1);
  FuzzLink f(data + 2, size - 2);
  korv::EnablePortInterrupt(f.link, 1);

  std::array<uint8_t, korv::kRomSize> target;
  target.fill(0xA5);
  korv::ImageArea allowed{first, last, true};
  using korv::TransferResult;
  const TransferResult r = korv::ReceiveRecords(f.link, korv::kCmdReadAll, target, allowed);
  if (r != TransferResult::Ok && r != TransferResult::NoAck && r != TransferResult::BadRecord &&
      r != TransferResult::BadChecksum)
    std::abort();
  for (int a = 0; a < korv::kRomSize; ++a)
    if (!allowed.Contains(a) && target[static_cast<size_t>(a)] != 0xA5) std::abort();
  return 0;
}
