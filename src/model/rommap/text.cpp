// Stored-line substitution and the text helpers every section grammar uses.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {
namespace {

// The CharSubstitution: two orders of the same 156 characters. A stored byte found
// at position i of kStoredAlphabet reads as kPlainAlphabet[i]. Only 0x21..0x7F move;
// the other positions are the same in both, so every byte outside that range (and
// every control byte) passes through unchanged and the round trip is exact.
constexpr int kAlphabetSize = 156;
constexpr std::array<uint8_t, kAlphabetSize> MakeStoredAlphabet() {
  std::array<uint8_t, kAlphabetSize> a{};
  int n = 0;
  for (int c = 0x20; c <= 0x7F; ++c) a[n++] = static_cast<uint8_t>(c);
  for (int c = 0xA1; c <= 0xDC; ++c) a[n++] = static_cast<uint8_t>(c);
  return a;
}
constexpr std::array<uint8_t, kAlphabetSize> kStoredAlphabet = MakeStoredAlphabet();
constexpr std::array<uint8_t, kAlphabetSize> kPlainAlphabet = {
    0x20, 0x2C, 0x63, 0x61, 0x6E, 0x73, 0x74, 0x7E, 0x56, 0x70, 0x43, 0x7D,
    0x47, 0x3D, 0x76, 0x5A, 0x6F, 0x2B, 0x29, 0x32, 0x27, 0x49, 0x3E, 0x53,
    0x79, 0x30, 0x25, 0x65, 0x71, 0x58, 0x64, 0x4D, 0x39, 0x38, 0x55, 0x7B,
    0x5D, 0x7C, 0x4E, 0x6D, 0x5B, 0x4A, 0x4C, 0x35, 0x28, 0x4B, 0x34, 0x3F,
    0x77, 0x26, 0x36, 0x5E, 0x6B, 0x57, 0x52, 0x51, 0x4F, 0x72, 0x7F, 0x6A,
    0x7A, 0x42, 0x67, 0x54, 0x41, 0x2D, 0x24, 0x50, 0x3C, 0x75, 0x48, 0x33,
    0x23, 0x3B, 0x62, 0x78, 0x37, 0x5C, 0x59, 0x5F, 0x45, 0x40, 0x46, 0x3A,
    0x31, 0x2F, 0x2E, 0x2A, 0x6C, 0x69, 0x21, 0x60, 0x22, 0x44, 0x66, 0x68,
    0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC,
    0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8,
    0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4,
    0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
    0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC,
};

// Byte -> byte maps derived from the two alphabets.
struct SubstitutionMaps {
  std::array<uint8_t, 256> read{};
  std::array<uint8_t, 256> write{};
};
constexpr SubstitutionMaps MakeMaps() {
  SubstitutionMaps m{};
  for (int b = 0; b < 256; ++b) m.read[b] = m.write[b] = static_cast<uint8_t>(b);
  for (int i = 0; i < kAlphabetSize; ++i) {
    if (kStoredAlphabet[i] >= 0x21 && kStoredAlphabet[i] <= 0x7F) m.read[kStoredAlphabet[i]] = kPlainAlphabet[i];
    if (kPlainAlphabet[i] >= 0x21 && kPlainAlphabet[i] <= 0x7F) m.write[kPlainAlphabet[i]] = kStoredAlphabet[i];
  }
  m.read['\t'] = ' ';
  m.read[' '] = '\t';
  m.write['\t'] = ' ';
  m.write[' '] = '\t';
  return m;
}
constexpr SubstitutionMaps kMaps = MakeMaps();

constexpr size_t kCleanLimit = 511;
constexpr size_t kUnquoteLimit = 249;
constexpr size_t kByteListLimit = 255;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

uint8_t UnscrambleByte(uint8_t stored) { return kMaps.read[stored]; }
uint8_t ScrambleByte(uint8_t plain) { return kMaps.write[plain]; }

void UnscrambleLine(std::string& line) {
  for (char& c : line) c = static_cast<char>(kMaps.read[static_cast<unsigned char>(c)]);
}

void ScrambleLine(std::string& line) {
  for (char& c : line) c = static_cast<char>(kMaps.write[static_cast<unsigned char>(c)]);
}

std::string CleanLine(std::string_view src) {
  std::string out;
  bool outside = true;
  size_t i = 0;
  auto put = [&](char c) {
    if (out.size() < kCleanLimit) out.push_back(c);
  };
  while (i < src.size()) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    if (IsLeadByte(c)) {
      put(src[i++]);
      if (i < src.size()) put(src[i++]);
      continue;
    }
    if (c < 0x20) {
      ++i;
      continue;
    }
    if (c == '\\') {
      put(src[i++]);
      if (i < src.size()) put(src[i++]);
      continue;
    }
    if (c == ' ' && outside) {
      ++i;
      continue;
    }
    if (c == ';') {
      if (i + 1 < src.size() && src[i + 1] == '@') {
        put(src[i++]);
        continue;
      }
      break;
    }
    if (c == '"') {
      outside = !outside;
      put(src[i++]);
      continue;
    }
    if (c == '\'' && i + 2 < src.size() && src[i + 2] == '\'') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(src[i + 1]));
      for (const char* h = hex; *h; ++h) put(*h);
      i += 3;
      continue;
    }
    put(outside ? Upper(src[i]) : src[i]);
    ++i;
  }
  return out;
}

std::string Unquote(std::string_view text) {
  std::string out;
  auto put = [&](char c) {
    if (out.size() < kUnquoteLimit) out.push_back(c);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"') continue;
    if (c == '\\') {
      if (i + 1 < text.size()) put(text[++i]);
      continue;
    }
    put(text[i]);
    if (IsLeadByte(c) && i + 1 < text.size()) put(text[++i]);
  }
  return out;
}

std::string ParseByteList(std::string_view text, bool* allBytes) {
  if (allBytes) *allBytes = true;
  std::string out;
  size_t start = 0;
  while (start <= text.size() && out.size() < kByteListLimit) {
    size_t comma = text.find(',', start);
    std::string field;
    for (char c : text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start))
      if (c != '@') field.push_back(c);
    long v = 0;
    ParseIntegerLiteral(field, v);  // a field that is no number gives byte 0, as atoi would
    if (allBytes && (v < -0x80 || v > 0xFF)) *allBytes = false;
    out.push_back(static_cast<char>(v & 0xFF));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

bool ErmesDecimalValues(const RomMap& map) {
  return map.ErmesAddressHD && (map.ErmesAddressForm == 2 || map.ErmesAddressForm == 4);
}

long ParseErmesText(std::string_view text, bool decimal, size_t* used) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const int base = decimal ? 10 : 16;
  if (!decimal && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
    i += 2;
  }
  long v = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int d;
    if (std::isdigit(c)) d = c - '0';
    else if (!decimal && std::isxdigit(c)) d = std::tolower(c) - 'a' + 10;
    else break;
    if (v > (0x7FFFFFFFL - d) / base) v = 0x7FFFFFFFL;  // far beyond any address; keeps the sum defined
    else v = v * base + d;
  }
  if (used) *used = i;
  return negative ? -v : v;
}

std::string HexValueText(unsigned long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%#04lX", value);
  return buf;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

int LookupKeyword(std::string_view line, const KeywordRow* rows, size_t count, bool needsColon) {
  if (needsColon && line.find(':') == std::string_view::npos) return -1;
  for (size_t i = 0; i < count; ++i)
    if (line.substr(0, rows[i].keyword.size()) == rows[i].keyword) return rows[i].code;
  return -1;
}

int LookupItemType(std::string_view token) {
  for (const ItemTypeRow& row : kItemTypeTable) {
    // Compared over compareLength characters: a keyword shorter than that must match
    // the token's end too (GRP_F compared over 7 matches only "GRP_F").
    std::string_view key = row.keyword;
    size_t n = row.compareLength;
    bool match = true;
    for (size_t k = 0; k < n && match; ++k) {
      char a = k < token.size() ? token[k] : '\0';
      char b = k < key.size() ? key[k] : '\0';
      match = a == b;
      if (a == '\0' && b == '\0') break;
    }
    if (match) return row.code;
  }
  return -1;
}

std::string RawValueBytes(std::string_view value, size_t length) {
  std::string s(value.substr(0, length));
  s.resize(length, '\xFF');
  return s;
}

uint8_t ModelCodeOf(const ModelEntry& model) {
  long code = 0;
  return ParseIntegerLiteral(model.code, code) ? static_cast<uint8_t>(code & 0xFF) : 0;
}

int SameModelName(std::string_view a, std::string_view b) {
  auto prepare = [](std::string_view s) {
    std::string t(s.substr(0, 63));
    for (size_t i = t.size(); i-- > 0;) {
      if (t[i] == ' ') t.resize(i);
      else t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    }
    return t;
  };
  std::string x = prepare(a), y = prepare(b);
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    char cx = x[i++], cy = y[j++];
    if (cx == '(' && i < x.size()) ++i;
    if (cy == '(' && j < y.size()) ++j;
    if (cx != '(' && cy != '(' && cx != cy) return 1;
  }
  return (i >= x.size() && j >= y.size()) ? 0 : 1;
}

}  // namespace korv
