// Stored-line substitution and the text helpers.
#include <gtest/gtest.h>

#include <set>

#include "model/rommap/reader.h"
#include "platform/integer_literal.h"

namespace korv {
namespace {

// Takes all 256 values as stored bytes and turns each into plain and back. Tab and space swap
// places, 0x21 to 0x7F are shuffled among themselves, and the remaining bytes, line ends included,
// map to themselves.
TEST(CharSubstitution, EveryByteRoundTripsAndOnlyPrintablesMove) {
  std::set<int> plainOfStored;
  for (int b = 0; b < 256; ++b) {
    uint8_t stored = static_cast<uint8_t>(b);
    uint8_t plain = UnscrambleByte(stored);
    EXPECT_EQ(ScrambleByte(plain), stored) << b;
    plainOfStored.insert(plain);
    if (b == '\t') EXPECT_EQ(plain, ' ');
    else if (b == ' ') EXPECT_EQ(plain, '\t');
    else if (b < 0x21 || b > 0x7F) EXPECT_EQ(plain, stored) << b;
    else EXPECT_TRUE(plain >= 0x21 && plain <= 0x7F) << b;
  }
  EXPECT_EQ(plainOfStored.size(), 256u);  // one to one
  // The table is a real substitution, not the identity.
  int moved = 0;
  // The range holds 0x7F - 0x21 + 1 = 95 codes, and a count of 95 means not one of them stands for
  // itself; a single fixed point in the table would fail here.
  for (int b = 0x21; b <= 0x7F; ++b) moved += UnscrambleByte(static_cast<uint8_t>(b)) != b;
  EXPECT_EQ(moved, 95);
}

TEST(CharSubstitution, LinesKeepTheirEndsAndLength) {
  // The sample has a tab, blanks and a CR LF pair, so it covers the tab and space swap as well as
  // the bytes that must stay put for a stored file to split into lines.
  std::string line = "[ROM_MAP]\t0x10:A ; note\r\n";
  std::string stored = line;
  ScrambleLine(stored);
  EXPECT_NE(stored, line);
  EXPECT_EQ(stored.size(), line.size());
  EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
  UnscrambleLine(stored);
  EXPECT_EQ(stored, line);
}

struct CleanCase {
  const char* plain;
  const char* cleaned;
};

TEST(CleanLine, WorkedExamples) {
  // Outside quotes blanks go and letters become upper case; inside quotes both stay as written.
  // The semicolon rule ranks above the quotes, so a quoted text can lose its end and its closing
  // quote.
  const CleanCase cases[] = {
      {"[ rom_map ]", "[ROM_MAP]"},
      {"[ROM_MAP];note", "[ROM_MAP]"},
      {"key : \"Mixed Case Text\" , 1bit", "KEY:\"Mixed Case Text\",1BIT"},
      {"name:\"a;b\"", "NAME:\"a"},                    // ';' ends the line even inside quotes
      {";@w\"menu\"", ";@W\"menu\""},                  // ';@' is kept
      {"DEFAULT:'a'", "DEFAULT:0x61"},                 // character literal
      {"v:'Z','0'", "V:0x5A,0x30"},
      {"a\\\"b\"c d\"e", "A\\\"B\"c d\"E"},            // a backslash protects the quote
      {"x\\y", "X\\y"},                                // ...and keeps the next letter's case
      {"tab\there\r\n", "TABHERE"},                    // control bytes dropped
      {"\x82\x61z", "\x82\x61Z"},                      // Shift-JIS pair copied unchanged
      {"; comment only", ""},
      {"   ", ""},
  };
  for (const CleanCase& c : cases) EXPECT_EQ(CleanLine(c.plain), c.cleaned) << c.plain;
}

TEST(CleanLine, StaysWithinTheLineLimit) {
  // A line that is too long is cut, not refused: 2000 characters come back as the first 511.
  EXPECT_EQ(CleanLine(std::string(2000, 'a')).size(), 511u);
}

TEST(Unquote, DropsQuotesAndBackslashes) {
  EXPECT_EQ(Unquote("\"Beep\""), "Beep");
  EXPECT_EQ(Unquote("a\\\"b"), "a\"b");
  EXPECT_EQ(Unquote("\\\\x"), "\\x");
  EXPECT_EQ(Unquote("\x82\"q"), "\x82\"q");  // the byte after a lead byte is its partner
  // Unquote has a limit of its own, 249 characters, lower than that of CleanLine.
  EXPECT_EQ(Unquote(std::string(400, 'x')).size(), 249u);
}

TEST(ParseByteList, NumbersAndAtSigns) {
  // Each item may use its own base: 0x41 is 'A', 66 is 'B', and 0103 is octal for 67, 'C'. The
  // leading '@' yields no byte.
  EXPECT_EQ(ParseByteList("@0x41,66,0103"), "ABC");
  // Only the low eight bits are kept: -1 gives FF, 256 gives 00 and 0x1FF gives FF. The expected
  // string needs its length of 3, or it would end at the zero byte.
  EXPECT_EQ(ParseByteList("@-1,256,0x1FF"), std::string("\xFF\x00\xFF", 3));
  // Without a comma 2000 digits are one number, so even an overflowing value makes a single byte.
  EXPECT_EQ(ParseByteList(std::string(2000, '1')).size(), 1u);
  std::string many;
  for (int i = 0; i < 400; ++i) many += "1,";
  EXPECT_EQ(ParseByteList(many).size(), 255u);
}

// `used` is the number of characters read, counting a leading blank, a sign and the base prefix;
// `value` and `used` matter only where `ok` is true.
struct LiteralCase {
  const char* text;
  bool ok;
  long value;
  size_t used;
};

TEST(ParseIntegerLiteral, DecimalHexOctalAndSign) {
  // The base follows the prefix as in C, and reading stops at the first character that does not
  // fit. So "08" is octal 0 with one character used, and "0x" without digits is also 0 with only
  // the '0' used.
  const LiteralCase cases[] = {
      {"123", true, 123, 3},     {"0x1F", true, 31, 4},   {"0X1f:", true, 31, 4}, {"010", true, 8, 3},
      {"-5", true, -5, 2},       {"+7", true, 7, 2},      {"0", true, 0, 1},      {"0x", true, 0, 1},
      {"08", true, 0, 1},        {" 42", true, 42, 3},    {"ABC", false, 0, 0},   {"", false, 0, 0},
      {"-", false, 0, 0},        {"12AB", true, 12, 2},
  };
  for (const LiteralCase& c : cases) {
    // The odd start value shows that a failed parse leaves the caller's variable untouched.
    long v = -999;
    size_t used = 0;
    EXPECT_EQ(ParseIntegerLiteral(c.text, v, &used), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(used, c.used) << c.text;
    } else {
      EXPECT_EQ(v, -999) << c.text;
    }
  }
  long v = 0;
  // ParseDecimal takes a leading zero as a plain digit, so "010" is 10 here and 8 above.
  EXPECT_TRUE(ParseDecimal("010", v));
  EXPECT_EQ(v, 10);
}

TEST(HexValueText, HashZeroFourUpperX) {
  // The text is at least four characters wide with the prefix counted in. Zero gets no prefix and
  // is filled up with zeros instead, as printf does with a '#' flag.
  EXPECT_EQ(HexValueText(5), "0X05");
  EXPECT_EQ(HexValueText(0x1A3), "0X1A3");
  EXPECT_EQ(HexValueText(0), "0000");
  EXPECT_EQ(HexValueText(0xFF), "0XFF");
}

TEST(ItemTypeTable, PrefixesInTableOrder) {
  struct Row {
    const char* token;
    int code;
  } rows[] = {
      {"ADDRESSMA", 7}, {"ADDRESS", 6},  {"ADDRESSX", 6},   {"NBYTE-NULL", 10}, {"NBYTE", 5},    {"1BITS", 1},
      {"GRP_F", 44},    {"GRP_FX", -1},  {"CALL_NO", 23},   {"4BIT", 23},       {"FREQ_DIS", 18}, {"FREQUENCY", 20},
      {"TONE", 34},     {"BBIT", 40},    {"FREQ_REF_F", 47}, {"BIT", -1},        {"", -1},
  };
  // A longer token can still match, as ADDRESSX does with the code of ADDRESS, but GRP_FX does not
  // match GRP_F. ADDRESSMA has to give its own code, not that of the shorter ADDRESS.
  for (const Row& r : rows) EXPECT_EQ(LookupItemType(r.token), r.code) << r.token;
  // CALL_NO and 4BIT share code 23, so going back from code to keyword has one fixed answer, and a
  // code without a keyword gives an empty text.
  EXPECT_EQ(ItemTypeKeyword(23), "4BIT");
  EXPECT_EQ(ItemTypeKeyword(0), "");
}

TEST(LookupKeyword, NeedsAColonAndMatchesPrefixes) {
  const KeywordRow rows[] = {{"STOP_BIT", 4}, {"STOP", 9}};
  EXPECT_EQ(LookupKeyword("STOP_BIT:1", rows, 2), 4);
  EXPECT_EQ(LookupKeyword("STOP:1", rows, 2), 9);
  // Without its colon a keyword is not found and the result is -1; passing false as the last
  // argument lifts that demand.
  EXPECT_EQ(LookupKeyword("STOP_BIT", rows, 2), -1);
  EXPECT_EQ(LookupKeyword("STOP_BIT", rows, 2, false), 4);
}

TEST(SameModelName, BlanksAndParentheses) {
  // The comparison ends at a blank, skips what stands in parentheses and ignores case. Being a
  // prefix is not enough: KP-10 and KP-100 differ.
  EXPECT_TRUE(SameModelName("abc 123", "ABC"));
  EXPECT_TRUE(SameModelName("AB(1)C", "AB(2)C"));
  EXPECT_TRUE(SameModelName("KP-100", "kp-100"));
  EXPECT_FALSE(SameModelName("KP-100", "KP-200"));
  EXPECT_FALSE(SameModelName("KP-10", "KP-100"));
  EXPECT_TRUE(SameModelName("", ""));
}

}  // namespace
}  // namespace korv
