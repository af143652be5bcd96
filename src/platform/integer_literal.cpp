// The integer literal reader.
#include "platform/integer_literal.h"

namespace korv {
namespace {

// Gives -1 for a character that is no digit of the base, so '8' ends an octal number and 'a' a
// decimal one.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

bool ParseInteger(std::string_view text, long& value, size_t* used, bool literal) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  size_t digitsAt = i;
  if (literal && i < text.size() && text[i] == '0') {
    // Without a hex digit after the x, "0x" reads as the number 0 and *used stops before the x.
    if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2], 16) >= 0) {
      base = 16;
      digitsAt = i + 2;
    } else {
      // The leading 0 stays among the digits, so a lone "0" is a valid number; "017" gives 15.
      base = 8;
    }
  }
  unsigned long long v = 0;
  size_t j = digitsAt;
  for (; j < text.size(); ++j) {
    int d = DigitValue(text[j], base);
    if (d < 0) break;
    // Once v reaches 2^40, further digits are consumed but not added, so v stays below 2^44 and
    // *used still covers the whole number.
    if (v < (1ULL << 40)) v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);  // saturates far above any field
  }
  if (j == digitsAt) return false;
  long result = static_cast<long>(v);
  value = negative ? -result : result;
  if (used) *used = j;
  return true;
}

}  // namespace

bool ParseIntegerLiteral(std::string_view text, long& value, size_t* used) {
  return ParseInteger(text, value, used, true);
}

long ReadIntegerLiteral(std::string_view text) {
  long v = 0;
  return ParseIntegerLiteral(text, v) ? v : 0;
}

bool ParseDecimal(std::string_view text, long& value, size_t* used) {
  return ParseInteger(text, value, used, false);
}

}  // namespace korv
