// pocsag_default_image MAP.ROM OUT.BIN: writes the image of the map's defaults.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "default_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pocsag_default_image MAP.ROM OUT.BIN\n";
    // Wrong usage exits with 2, a failed map or output file with 1.
    return 2;
  }
  std::array<uint8_t, korv::kRomSize> image{};
  std::string why;
  if (!korv::test::DefaultImage(argv[1], image, why)) {
    std::cerr << "pocsag_default_image: " << argv[1] << ": " << why << "\n";
    return 1;
  }
  // Opened only once the image exists, so a bad map leaves an earlier output file untouched.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Also catches a failed open, which leaves the stream in a failed state.
  if (!out) {
    std::cerr << "pocsag_default_image: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
