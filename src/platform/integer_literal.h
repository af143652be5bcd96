#pragma once
// Integer literals as the ROM map, the data files and the input fields write them.
#include <cstddef>
#include <string_view>

namespace korv {

// The one reader of integer literals: optional blanks, optional sign, then decimal,
// 0x/0X hexadecimal or 0-prefixed octal, as far as the digits go. False when no
// number starts the text (value untouched). `used` gets the characters consumed.
bool ParseIntegerLiteral(std::string_view text, long& value, size_t* used = nullptr);
// An integer literal as "%li" reads it (followed by anything); 0 when the text does
// not start with one.
long ReadIntegerLiteral(std::string_view text);
// Decimal only ("%ld" fields).
bool ParseDecimal(std::string_view text, long& value, size_t* used = nullptr);

}  // namespace korv
