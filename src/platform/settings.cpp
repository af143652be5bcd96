#include "platform/settings.h"

#include <cstdlib>
#include <string_view>

namespace korv {

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

void Problem(std::string* problems, std::string_view name, std::string_view what) {
  if (!problems) return;
  problems->append(name).append(": ").append(what).append("\n");
}

// Base 0 accepts decimal, hex and octal, so "0x1F" gives 31 and "010" gives 8. Trailing characters
// or a value outside 0..255 fail and leave *out untouched.
bool ParseByte(std::string_view s, uint8_t* out) {
  char* end = nullptr;
  std::string copy(s);
  long v = std::strtol(copy.c_str(), &end, 0);
  if (end == copy.c_str() || *end != '\0' || v < 0 || v > 255) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

std::string BackupDirFrom(const char* backupDir, const char* xdgStateHome, const char* home) {
  auto set = [](const char* v) { return v && *v; };
  if (set(backupDir)) return backupDir;
  if (set(xdgStateHome)) return std::string(xdgStateHome) + "/korvandel/backups";
  if (set(home)) return std::string(home) + "/.local/state/korvandel/backups";
  return {};
}

Settings SettingsFromEnvironment(std::string* problems) {
  Settings s;
  auto password = [&](const char* name, std::string& out) {
    const char* v = Env(name);
    if (!v) return;
    if (std::string_view(v).size() == 4) out = v;
    else Problem(problems, name, "must have four characters");
  };
  password("KORVANDEL_DEFAULT_PASSWORD", s.defaultPassword);
  password("KORVANDEL_FLEX3_PASSWORD", s.flex3Password);
  if (const char* v = Env("KORVANDEL_DIAL_NUMBER")) {
    std::string_view d(v);
    bool ok = d.size() == 6;
    for (char c : d) ok = ok && c >= '0' && c <= '9';
    if (ok) s.dialNumber = v;
    else Problem(problems, "KORVANDEL_DIAL_NUMBER", "must be six digits");
  }
  if (const char* v = Env("KORVANDEL_SCRAMBLE_MASK")) {
    if (!ParseByte(v, &s.scrambleMask)) Problem(problems, "KORVANDEL_SCRAMBLE_MASK", "must be a number 0..255");
  }
  s.backupDir = BackupDirFrom(Env("KORVANDEL_BACKUP_DIR"), Env("XDG_STATE_HOME"), Env("HOME"));
  if (const char* v = Env("KORVANDEL_BACKUP_KEEP")) {
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && n >= 1) s.backupKeep = static_cast<size_t>(n);
    else Problem(problems, "KORVANDEL_BACKUP_KEEP", "must be a number 1 or more");
  }
  if (const char* v = Env("KORVANDEL_TRACE")) s.tracePath = v;
  if (const char* v = Env("KORVANDEL_READ_BEFORE_WRITE")) {
    const std::string_view flag(v);
    if (flag == "0" || flag == "1") s.readBeforeWrite = flag == "1";
    else Problem(problems, "KORVANDEL_READ_BEFORE_WRITE", "must be 0 or 1");
  }
  for (size_t i = 0; i < s.ports.size(); ++i)
    if (const char* v = Env(("KORVANDEL_COM" + std::to_string(i + 1)).c_str())) s.ports[i] = v;
  return s;
}

}  // namespace korv
