// Whatever bytes a terminal sends: the key decoder ends, never yields key 0, never holds
// bytes after a flush, does not depend on where the reads split the input, and in
// double-byte mode hands a Shift-JIS lead byte on only with its second byte behind it.
//
// Input: the first byte chooses the mode (bit 0: double-byte) and where the bytes are
// split into two reads (the other seven bits); the rest is what the terminal sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<uint16_t> Decode(std::string_view bytes, bool doubleByte, size_t split) {
  korv::KeyDecoder d(doubleByte);
  std::vector<uint16_t> out;
  d.Feed(bytes.substr(0, split), out);
  d.Feed(bytes.substr(split), out);
  d.Flush(out);
  Check(!d.Pending());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool doubleByte = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = bytes.size() * (data[0] >> 1) / 127;

  const std::vector<uint16_t> whole = Decode(bytes, doubleByte, bytes.size());
  Check(Decode(bytes, doubleByte, split) == whole);

  for (size_t i = 0; i < whole.size(); ++i) {
    const uint16_t k = whole[i];
    Check(k != 0);
    const uint8_t ch = k & 0xFF, scan = k >> 8;
    // Printable and control ASCII keys carry their scan code (in double-byte mode a
    // typed yen sign is the Shift-JIS byte 0x5C, without one).
    if (!doubleByte && ch > 0 && ch < 0x7F) Check(scan != 0);
    if (doubleByte && scan == 0 && korv::IsSjisLead(ch)) {
      Check(i + 1 < whole.size() && (whole[i + 1] >> 8) == 0 && (whole[i + 1] & 0xFF) >= 0x40);
      ++i;  // the second byte may itself look like a lead byte
    }
  }

  // A quiet time in the middle (a flush between the two reads) must leave the decoder sound.
  korv::KeyDecoder d(doubleByte);
  std::vector<uint16_t> out;
  d.Feed(bytes.substr(0, split), out);
  d.Flush(out);
  d.Feed(bytes.substr(split), out);
  d.Flush(out);
  Check(!d.Pending());
  for (uint16_t k : out) Check(k != 0);
  return 0;
}
