#include "model/flex/flex_capcode.h"

#include <cctype>

namespace korv {

namespace {
constexpr int64_t kLongBase = 2068481;
}

CapcodeClass ClassifyCapcode(int64_t v, int64_t min, int64_t max) {
  if (v < min || v > max) return kCapcodeInvalid;
  if (v >= kFlexShortMin && v <= kFlexShortMax) return kCapcodeShort;
  if (v >= kFlexLongMin && v <= kFlexLongMax) return kCapcodeLong;
  return kCapcodeInvalid;
}

uint32_t FlexShortWord(int64_t capcode) { return static_cast<uint32_t>(capcode + 32768); }

std::pair<uint32_t, uint32_t> FlexLongWords(int64_t capcode) {
  const int64_t t = capcode - kLongBase;
  return {static_cast<uint32_t>(t % 32768 + 1), static_cast<uint32_t>(2097151 - t / 32768)};
}

int64_t FlexShortCapcode(uint32_t word) {
  const int64_t v = static_cast<int64_t>(word) - 32768;
  return ClassifyCapcode(v, kFlexShortMin, kFlexShortMax) == kCapcodeInvalid ? 0 : v;
}

int64_t FlexLongCapcode(uint32_t first, uint32_t second) {
  const int64_t v = (2097151 - static_cast<int64_t>(second)) * 32768 + (static_cast<int64_t>(first) - 1) + kLongBase;
  return ClassifyCapcode(v, kFlexLongMin, kFlexLongMax) == kCapcodeInvalid ? 0 : v;
}

int LetterOffset(char letter) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c >= 'A' && c <= 'L') return (c - 'A') % 4;
  return 0;
}

int PhaseOfCapcode(int64_t v, char letter) {
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (c >= 'A' && c <= 'L') return static_cast<int>(((v - LetterOffset(c)) >> 2) & 3) + 1;
  if (c == 'Y') return 6;
  if (c == 'Z') return 7;
  if (c >= 'U' && c <= 'X') return c - 'U' + 1;
  return static_cast<int>((v >> 2) & 3) + 1;
}

int FrameOfCapcode(int64_t v, char letter) {
  return static_cast<int>(((v - LetterOffset(letter)) >> 4) & 127);
}

}  // namespace korv
