#pragma once
// The characters a byte field takes, from the template a map gives for it: the field
// editor checks typed keys against it, and a value set headless is held to the same list.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korv {

// Character codes that may be typed into a field (0xFF, the filler, never is).
using AllowedList = std::vector<uint8_t>;

constexpr size_t kMaxAllowedCodes = 127;

// Turns a template of '|'-separated items ("a,b" a range of codes, "a" one code, numbers
// as integer literals) into an allowed list of at most 127 codes, in item order.
AllowedList BuildAllowedList(std::string_view templ);

}  // namespace korv
