#pragma once
// POCSAG address codewords: 21 information bits (flag bit 0, 18 address bits,
// 2 function bits), 10 BCH(31,21) check bits and an even parity bit as bit 0.
#include <cstdint>

namespace korv {

// Generator x^10 + x^9 + x^8 + x^6 + x^5 + x^3 + 1.
inline constexpr uint32_t kPocsagGenerator = 0x769;

// Remainder of info(x) * x^10 divided by the generator.
uint32_t PocsagCheckBits(uint32_t info21);
// The full codeword for 21 information bits (bits above 21 are ignored).
uint32_t PocsagCodeword(uint32_t info21);
// The codeword of a 21-bit address and a function 0..3 (A..D); the three lowest
// address bits are the frame and are not sent.
uint32_t PocsagAddressCodeword(uint32_t address, unsigned function);

// What a stored codeword says, with the frame supplied by the group field.
struct PocsagAddress {
  bool present = false;  // bit 31 clear
  uint32_t address = 0;  // 18 address bits * 8 + frame
  unsigned function = 0; // 0..3
};
PocsagAddress PocsagAddressFromCodeword(uint32_t codeword, unsigned frame);

}  // namespace korv
