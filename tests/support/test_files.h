#pragma once
// Files a test writes for the programs to read: raw bytes, and a data file stored as the
// program stores one (each plain line scrambled, CR LF after it).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/rommap/reader.h"

namespace korv::test {

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteDataFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::string line : lines) {
    ScrambleLine(line);
    bytes += line + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace korv::test
