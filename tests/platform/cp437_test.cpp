/*
 * Checks how bytes in screen cells turn into Unicode and back, in a single-byte mode (code page
 * 437) and a double-byte mode (Shift-JIS). Lone bytes and byte pairs come first, then a screen row
 * made into glyphs, then whole strings passing between the screen and UTF-8. A doubleByte flag
 * selects the mode, so one byte can have two expected results. Cases that depend on the Shift-JIS
 * converter ask SjisCodec::Ok() first and are skipped where the system has none.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace korv {
namespace {

// The upper half checked against the system's own code page 437 converter.
TEST(Cp437, UpperHalfAgreesWithIconv) {
  // UTF-32LE names its byte order, so the converter writes no byte order mark and one character
  // fills exactly the four bytes of out.
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter";
  // 0xFF is left out: the converter gives a no-break space there, while the next test wants a
  // plain space.
  for (int b = 0x80; b < 0xFF; ++b) {
    char in = static_cast<char>(b);
    char out[4];
    char* src = &in;
    char* dst = out;
    size_t srcLeft = 1, dstLeft = 4;
    ASSERT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1)) << b;
    // Going through uint8_t keeps bytes from 0x80 up from being sign-extended into the higher
    // bits. For b = 0x82 out holds E9 00 00 00, which gives U+00E9.
    char32_t cp = static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8 |
                  static_cast<uint8_t>(out[2]) << 16 | static_cast<char32_t>(static_cast<uint8_t>(out[3])) << 24;
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), cp) << std::hex << b;
  }
  iconv_close(cd);
}

TEST(Cp437, ControlBytesAreGraphicGlyphsAndBlanksStayBlank) {
  struct Case {
    uint8_t byte;
    char32_t cp;
  };
  for (auto c : {Case{0x00, U' '}, Case{0x01, U'\u263A'}, Case{0x0D, U'\u266A'}, Case{0x10, U'\u25BA'},
                 Case{0x18, U'\u2191'}, Case{0x1F, U'\u25BC'}, Case{0x7F, U'\u2302'}, Case{0xFF, U' '},
                 Case{'A', U'A'}, Case{0xC9, U'\u2554'}, Case{0xCD, U'\u2550'}}) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.cp) << std::hex << int(c.byte);
  }
  // Every byte shows something distinct, apart from the two blanks and space.
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(b)));
  // Of the 256 bytes, 0x00, 0x20 and 0xFF share U+0020, which leaves 254 different characters.
  EXPECT_EQ(seen.size(), 254u);
}

TEST(Cp437, ReverseLookupCoversTypableBytesOnly) {
  // 0xFF cannot make the round trip, since its space comes back as 0x20; 0x7F can, through U+2302.
  for (int b = 0x20; b < 0xFF; ++b) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), -1);  // control glyphs are not typed
  EXPECT_EQ(UnicodeToCp437(U'\u3042'), -1);
}

TEST(Cp437, DoubleByteFrameAndJunctionsAreSingleLineBoxes) {
  struct Case {
    uint8_t byte;
    char32_t single, doubleByte;
  };
  // Half-width katakana follow their byte: 0xFF61 + (0xB1 - 0xA1) = 0xFF71, and 0xC4 gives 0xFF84
  // in the same way. 0x18 keeps its arrow in both modes.
  for (auto c : {Case{0x01, U'\u263A', U'\u250C'}, Case{0x02, U'\u263B', U'\u2510'}, Case{0x03, U'\u2665', U'\u2514'},
                 Case{0x04, U'\u2666', U'\u2518'}, Case{0x05, U'\u2663', U'\u2502'}, Case{0x06, U'\u2660', U'\u2500'},
                 Case{0x15, U'\u00A7', U'\u2534'}, Case{0x16, U'\u25AC', U'\u252C'}, Case{0x17, U'\u21A8', U'\u2524'},
                 Case{0x19, U'\u2193', U'\u251C'}, Case{0x18, U'\u2191', U'\u2191'}, Case{0xB1, U'\u2592', U'\uFF71'},
                 Case{0xC4, U'\u2500', U'\uFF84'}, Case{'x', U'x', U'x'}}) {
    EXPECT_EQ(CellGlyph(c.byte, false), c.single) << std::hex << int(c.byte);
    EXPECT_EQ(CellGlyph(c.byte, true), c.doubleByte) << std::hex << int(c.byte);
  }
}

TEST(SjisCodec, PairsConvertBothWays) {
  SjisCodec sjis;
  if (!sjis.Ok()) GTEST_SKIP() << "no Shift-JIS converter";
  EXPECT_EQ(sjis.Decode(0x82, 0xA0), U'\u3042');
  EXPECT_EQ(sjis.Decode(0x8A, 0xBF), U'\u6F22');
  EXPECT_EQ(sjis.Encode(U'\u3042'), "\x82\xA0");
  EXPECT_EQ(sjis.Encode(U'\uFF71'), "\xB1");
  // Zero stands for no character. Shift-JIS trail bytes start at 0x40, so 0x20 cannot complete the
  // pair.
  EXPECT_EQ(sjis.Decode(0x82, 0x20), 0u);  // no trail byte
  EXPECT_EQ(sjis.Decode(0x41, 0x42), 0u);  // no lead byte
  EXPECT_EQ(sjis.Encode(U'\u00E9'), "");
}

TEST(RowGlyphs, ShiftJisPairTakesTwoCellsOnlyInDoubleByteMode) {
  SjisCodec sjis;
  if (!sjis.Ok()) GTEST_SKIP() << "no Shift-JIS converter";
  CellScreen s;
  s.Clear();
  s.Put(0, 0, 0x82, 7);
  s.Put(1, 0, 0xA0, 7);
  s.Put(2, 0, 'A', 7);
  s.Put(79, 0, 0x82, 7);  // a lead byte in the last column has no partner
  s.Put(3, 0, 0x01, 7);

  GlyphRow single = RowGlyphs(s, 0, sjis);
  EXPECT_EQ(single[0], (Glyph{U'\u00E9', false, false}));
  EXPECT_EQ(single[1], (Glyph{U'\u00E1', false, false}));
  EXPECT_EQ(single[3].cp, U'\u263A');

  // The same cells are read again: the mode matters when glyphs are made, and the stored bytes do
  // not change.
  s.doubleByte = true;
  GlyphRow dbl = RowGlyphs(s, 0, sjis);
  EXPECT_EQ(dbl[0], (Glyph{U'\u3042', true, false}));
  EXPECT_TRUE(dbl[1].continuation);
  EXPECT_EQ(dbl[2], (Glyph{U'A', false, false}));
  EXPECT_EQ(dbl[3].cp, U'\u250C');
  EXPECT_FALSE(dbl[79].wide);
  EXPECT_EQ(dbl[79].cp, Cp437ToUnicode(0x82));
}

TEST(RowGlyphs, PairThatIsNoCharacterShowsItsBytes) {
  SjisCodec sjis;
  CellScreen s;
  s.Clear();
  s.doubleByte = true;
  s.Put(0, 0, 0x82, 7);
  s.Put(1, 0, 'A' - 0x20, 7);  // 0x21 is not a trail byte
  GlyphRow row = RowGlyphs(s, 0, sjis);
  EXPECT_FALSE(row[0].wide);
  EXPECT_FALSE(row[1].continuation);
  EXPECT_EQ(row[1].cp, U'!');
}

TEST(Utf8, EncodesEveryLength) {
  std::string s;
  for (char32_t cp : {U'A', U'\u00E9', U'\u2500', U'\U0001F600'}) AppendUtf8(s, cp);
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80");
}

TEST(Utf8, DecodesWholeSequencesAndRefusesMalformedOnes) {
  struct Case {
    std::string bytes;
    char32_t cp;
  };
  for (const Case& c : {Case{"\xc3\xa9", U'\u00E9'}, Case{"\xe2\x94\x80", U'\u2500'},
                        Case{"\xf0\x9f\x98\x80", U'\U0001F600'}, Case{"\xc0\xaf", 0},  // overlong
                        Case{"\xed\xa0\x80", 0},                                          // a surrogate
                        Case{"\xc3\x41", 0}, Case{"\xc3", 0}}) {
    // A broken sequence has no length to compare: a lone C3 announces two bytes but is one byte
    // long.
    if (c.cp) {
      EXPECT_EQ(static_cast<size_t>(Utf8SequenceLength(static_cast<uint8_t>(c.bytes[0]))), c.bytes.size());
    }
    EXPECT_EQ(DecodeUtf8Sequence(c.bytes), c.cp) << ::testing::PrintToString(c.bytes);
  }
  // Zero means that the byte starts no multi-byte sequence, so a caller has to handle ASCII
  // separately.
  EXPECT_EQ(Utf8SequenceLength('A'), 0);
  EXPECT_EQ(Utf8SequenceLength(0x80), 0);
}

TEST(ScreenText, SystemTextBecomesTheScreensBytes) {
  SjisCodec sjis;
  struct Case {
    std::string utf8;
    bool doubleByte;
    std::string shown;
  };
  // A character without a screen byte becomes one '?' whatever its UTF-8 length, while the stray
  // bytes FF and C3 give one each. The literals are split before "fung" because the f would be
  // read as another hex digit.
  std::vector<Case> cases = {
      {"Pr\xc3\xbc" "fung.ROM", false, "Pr\x81" "fung.ROM"},  // u-umlaut is 0x81 in code page 437
      {"\xe2\x95\x94x", false, "\xC9x"},
      {"\xe3\x81\x82.ROM", false, "?.ROM"},  // no code page 437 byte
      {"a\xff\xc3z", false, "a??z"},          // no UTF-8
      {"A\nB\rC\tD\x7F\x01", false, "A?B?C?D??"},  // control characters
  };
  if (sjis.Ok()) cases.push_back({"\xe3\x81\x82.ROM", true, "\x82\xA0.ROM"});
  for (const Case& c : cases)
    EXPECT_EQ(ScreenText(c.utf8, c.doubleByte, sjis), c.shown) << ::testing::PrintToString(c.utf8);
}

// The offered part of a field stands for the system's text even where the screen
// shows it with '?'; what is typed after it, or instead of it, is typed text.
TEST(ScreenText, FieldToSystemKeepsTheOfferedPart) {
  SjisCodec sjis;
  const struct {
    const char* typed;
    const char* offered;
    const char* system;
    const char* expected;
  } cases[] = {
      {"/D?R/", "/D?R/", "/D\nR/", "/D\nR/"},
      {"/D?R/X\x84.DAT", "/D?R/", "/D\nR/", "/D\nR/X\xc3\xa4.DAT"},
      {"/D?", "/D?R/", "/D\nR/", "/D?"},  // erased into: typed text
      {"/OTHER/A", "/D?R/", "/D\nR/", "/OTHER/A"},
  };
  // In the second case the five offered characters give way to the system's text, and just the
  // rest, from X on, is converted.
  for (const auto& c : cases)
    EXPECT_EQ(FieldToSystem(c.typed, c.offered, c.system, false, sjis), c.expected) << ::testing::PrintToString(c.typed);
}

TEST(ScreenText, TypedBytesReachTheSystemAsUtf8) {
  SjisCodec sjis;
  struct Case {
    std::string screen;
    bool doubleByte;
    std::string utf8;
  };
  std::vector<Case> cases = {
      {"GER\x84TE/*.ROM", false, "GER\xc3\xa4TE/*.ROM"},  // a-umlaut
      {"\xC9\x82\xA0", false, "\xe2\x95\x94\xc3\xa9\xc3\xa1"},
  };
  if (sjis.Ok()) {
    cases.push_back({"\x82\xA0.ROM", true, "\xe3\x81\x82.ROM"});
    // 0xB1 stands alone; taken as a lead byte it would swallow 0x83 and break up the pair 83 5C.
    cases.push_back({"\xB1\x83\x5C", true, "\xef\xbd\xb1\xe3\x82\xbd"});  // half-width a, then so (0x5C second)
  }
  // Both directions are checked, so text that the screen can show just as '?' does not fit in this
  // table.
  for (const Case& c : cases) {
    EXPECT_EQ(SystemText(c.screen, c.doubleByte, sjis), c.utf8) << ::testing::PrintToString(c.screen);
    EXPECT_EQ(ScreenText(c.utf8, c.doubleByte, sjis), c.screen) << ::testing::PrintToString(c.utf8);
  }
}

}  // namespace
}  // namespace korv
