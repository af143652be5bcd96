#pragma once
// The code-data image a pager holds when every setting is at the ROM map's default:
// what the end-to-end test gives the simulated pager to start with, and what the
// demo pager's image is compared with.
#include <array>
#include <cstdint>
#include <string>

#include "model/image/image.h"

namespace korv::test {

// Loads the map, encodes its defaults (function data, frequencies, addresses) and sets
// the function-area checksum. False with a reason.
bool DefaultImage(const std::string& mapPath, std::array<uint8_t, kRomSize>& image, std::string& why);

}  // namespace korv::test
