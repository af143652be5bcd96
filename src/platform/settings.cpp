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

bool ParseByte(std::string_view s, uint8_t* out) {
  char* end = nullptr;
  std::string copy(s);
  long v = std::strtol(copy.c_str(), &end, 0);
  if (end == copy.c_str() || *end != '\0' || v < 0 || v > 255) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

Settings SettingsFromEnvironment(std::string* problems) {
  Settings s;
  if (const char* v = Env("KORVANDEL_DEFAULT_PASSWORD")) {
    if (std::string_view(v).size() == 4) s.defaultPassword = v;
    else Problem(problems, "KORVANDEL_DEFAULT_PASSWORD", "must have four characters");
  }
  if (const char* v = Env("KORVANDEL_FLEX3_PASSWORD")) {
    if (std::string_view(v).size() == 4) s.flex3Password = v;
    else Problem(problems, "KORVANDEL_FLEX3_PASSWORD", "must have four characters");
  }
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
  const char* names[3] = {"KORVANDEL_COM1", "KORVANDEL_COM2", "KORVANDEL_COM3"};
  for (int i = 0; i < 3; ++i)
    if (const char* v = Env(names[i])) s.ports[static_cast<size_t>(i)] = v;
  return s;
}

}  // namespace korv
