#pragma once
// The program's version text: the title lines and --version show it.
#include <string_view>

namespace korv {

inline constexpr std::string_view kVersionText = "6.71";

}  // namespace korv
