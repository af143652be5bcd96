#pragma once
// The backups a job leaves in a folder, taken apart by the form their names must have:
// "MODEL.KIND.YYYYMMDDTHHMMSS.mmmZ.bin", the stamp in UTC with milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace korv::test {

// The stamp (without its Z) a backup made at `t` carries, worked out here with the C library.
inline std::string BackupStampAt(std::chrono::system_clock::time_point t) {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const time_t seconds = static_cast<time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03d", text, static_cast<int>(ms % 1000));
  return out;
}

struct BackupName {
  std::string file;   // the whole name
  std::string model;  // empty when the name has not the backup form
  std::string kind;
  std::string stamp;  // without its Z
};

// The files of `dir` that are not in `before`, sorted by name.
inline std::vector<BackupName> NewBackups(const std::filesystem::path& dir, const std::vector<std::string>& before = {}) {
  static const std::regex form(R"(^(.+)\.([a-z]+)\.([0-9]{8}T[0-9]{6}\.[0-9]{3})Z\.bin$)");
  std::vector<BackupName> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (std::find(before.begin(), before.end(), name) != before.end()) continue;
    BackupName b{name, "", "", ""};
    std::smatch m;
    if (std::regex_match(name, m, form)) {
      b.model = m[1].str();
      b.kind = m[2].str();
      b.stamp = m[3].str();
    }
    out.push_back(b);
  }
  std::sort(out.begin(), out.end(), [](const BackupName& a, const BackupName& b) { return a.file < b.file; });
  return out;
}

// The names of the files in `dir` now.
inline std::vector<std::string> FileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace korv::test
