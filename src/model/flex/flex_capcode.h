#pragma once
// FLEX capcode arithmetic: short and long capcodes, their address words, and the
// phase and frame a capcode falls in.
#include <cstdint>
#include <utility>

namespace korv {

inline constexpr int32_t kFlexShortMin = 1;
inline constexpr int32_t kFlexShortMax = 2031614;
inline constexpr int32_t kFlexLongMin = 2101249;
inline constexpr int32_t kFlexLongMax = 1075843072;
inline constexpr uint32_t kFlexWordMax = 0x1FFFFF;

enum CapcodeClass : int { kCapcodeInvalid = 0, kCapcodeShort = 1, kCapcodeLong = 2 };

// 0 invalid, 1 short, 2 long; values outside [min, max] are invalid.
CapcodeClass ClassifyCapcode(int64_t v, int64_t min, int64_t max);

uint32_t FlexShortWord(int64_t capcode);
// The two words of a long capcode (first, second).
std::pair<uint32_t, uint32_t> FlexLongWords(int64_t capcode);
// Capcodes back from words; a result outside its range becomes 0.
int64_t FlexShortCapcode(uint32_t word);
int64_t FlexLongCapcode(uint32_t first, uint32_t second);

// A, E, I -> 0; B, F, J -> 1; C, G, K -> 2; D, H, L -> 3 (either case); else 0.
int LetterOffset(char letter);
// PHASE value for a capcode typed after `letter` (0 for none): 1..4 = A..D, 6 any, 7 all.
int PhaseOfCapcode(int64_t v, char letter);
int FrameOfCapcode(int64_t v, char letter);

}  // namespace korv
