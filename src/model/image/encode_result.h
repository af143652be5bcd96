#pragma once
// What each step that builds the image before a write reports: the general encoding,
// each protocol's address encoding, and the two together.

namespace korv {

enum class [[nodiscard]] EncodeResult {
  Encoded,  // 1 (POCSAG's address encoding: not 0)
  Stopped,  // 0: a message was shown; the image is only partly built and nothing may be sent
};

}  // namespace korv
