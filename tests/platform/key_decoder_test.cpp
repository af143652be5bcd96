/*
 * Feeds the byte sequences that various terminals send into the key decoder and compares the
 * 16-bit keys that come out. The high byte of a key is a scan code and the low byte its character;
 * characters beyond ASCII arrive without a scan code. Most tests use DecodeKeys on a whole input,
 * which also settles what is unfinished at the end. The others drive a KeyDecoder by hand, where
 * Feed keeps an incomplete sequence, Pending reports it and Flush decides it.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace korv {
namespace {

using Keys = std::vector<uint16_t>;

// The bytes are read as a C string, so the input ends at the first NUL.
struct Case {
  const char* bytes;
  Keys keys;
};

void ExpectDecodes(const std::vector<Case>& cases, bool doubleByte = false) {
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeKeys(c.bytes, doubleByte), c.keys) << "bytes: " << ::testing::PrintToString(std::string(c.bytes));
  }
}

// Letters on one key differ just in the low byte: a is 0x1E61, A is 0x1E41 and Ctrl-A is 0x1E01,
// with scan code 0x1E in each.
TEST(KeyDecoder, ControlAndPrintableKeysCarryTheirScanCodes) {
  ExpectDecodes({
      {"\r", {key::FullEnter}},
      {"\n", {key::FullEnter}},
      {"\x7f", {key::FullBackspace}},
      {"\b", {key::FullBackspace}},
      {"\t", {key::FullTab}},
      {" ", {key::FullSpace}},
      {"aA", {0x1E61, 0x1E41}},
      {"qzm", {0x1071, 0x2C7A, 0x326D}},
      {"1!0)", {0x0231, 0x0221, 0x0B30, 0x0B29}},
      {"-=[]", {0x0C2D, 0x0D3D, 0x1A5B, 0x1B5D}},
      {";'`\\", {0x273B, 0x2827, 0x2960, 0x2B5C}},
      {",./?", {0x332C, 0x342E, 0x352F, 0x353F}},
      {"\x01\x1a", {0x1E01, 0x2C1A}},  // Ctrl-A, Ctrl-Z
      {std::string("\0", 1).c_str(), {}},
  });
}

TEST(KeyDecoder, EveryAsciiKeyHasTheCharacterItTypes) {
  for (int c = 0x20; c < 0x7F; ++c) {
    uint16_t k = AsciiKey(static_cast<uint8_t>(c));
    EXPECT_EQ(k & 0xFF, c) << c;
    EXPECT_NE(k >> 8, 0) << "no scan code for " << static_cast<char>(c);
    EXPECT_EQ(KeyCode(k), c);
  }
  EXPECT_EQ(AsciiKey(0x80), 0);
}

TEST(KeyDecoder, FunctionKeysOfEveryTerminal) {
  // Modifiers are parsed and dropped, so Shift-F1 is still F1. In the Linux console form the
  // second [ would normally end the sequence; here one more byte belongs to it, or the A would be
  // typed as a letter.
  ExpectDecodes({
      // xterm SS3 and CSI with modifiers
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {key::F1, key::F2, key::F3, key::F4}},
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;8S", {key::F1, key::F2, key::F4}},
      {"\x1bO2P", {key::F1}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {key::F5, key::F6, key::F7, key::F8, key::F9, key::F10}},
      {"\x1b[15;2~\x1b[21;5~", {key::F5, key::F10}},
      {"\x1b[23~\x1b[24~", {0x8500, 0x8600}},
      // PuTTY, rxvt, VT100+ F1-F4
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {key::F1, key::F2, key::F3, key::F4}},
      // rxvt modifier finals
      {"\x1b[11^\x1b[12$\x1b[13@", {key::F1, key::F2, key::F3}},
      // Linux console
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {key::F1, key::F2, key::F3, key::F4, key::F5}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeysOfEveryTerminal) {
  // The same key has several spellings, and the rxvt forms end in bytes such as $ or a lower-case
  // letter. Keypad digits get the codes of the main row: Op is 0x0B30, the same as a typed 0.
  ExpectDecodes({
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::Up, key::Down, key::Right, key::Left}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {key::Up, key::Down, key::Right, key::Left}},
      {"\x1b[1;5A\x1b[1;2D", {key::Up, key::Left}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {key::Home, key::End, key::Home, key::End}},
      {"\x1b[1~\x1b[4~", {key::Home, key::End}},  // tmux/screen, Linux console, PuTTY, VT220
      {"\x1b[7~\x1b[8~", {key::Home, key::End}},  // rxvt
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::Insert, key::Delete, key::PgUp, key::PgDn}},
      {"\x1b[3;5~\x1b[2$", {key::Delete, key::Insert}},
      {"\x1b[a\x1bOd", {key::Up, key::Left}},  // rxvt shifted / control arrows
      {"\x1b[Z", {0x0F00}},                    // Shift-Tab
      {"\x1bOM\x1bOp\x1bOy\x1bOk", {key::FullEnter, 0x0B30, 0x0A39, 0x0D2B}},  // keypad, application mode
  });
}

TEST(KeyDecoder, SequencesThatAreNoKeyVanishWithoutTrace) {
  // A sequence has to be consumed up to its final byte even when it means nothing, or the cursor
  // report would type 24;80R. Paste markers vanish while the text between them stays.
  ExpectDecodes({
      {"\x1b[99~x", {0x2D78}},       // unknown number
      {"\x1b[24;80R", {}},           // a cursor position report
      {"\x1b[?1;2c", {}},            // a device attributes answer
      {"\x1b[200~ab\x1b[201~", {0x1E61, 0x3062}},  // bracketed paste markers
      {"\x1b[[Z", {}},
      {"\x1b[12\x01", {0x1E01}},
  });
}

TEST(KeyDecoder, ModifyOtherKeysAndCsiUCarryTheCharacter) {
  // Both forms give the character as a decimal number: 97 is 0x61, so the key is 0x1E61. The
  // modifier 5 is ignored and does not make it Ctrl-A.
  ExpectDecodes({
      {"\x1b[27;5;97~", {0x1E61}},
      {"\x1b[97;5u", {0x1E61}},
      {"\x1b[13;2u", {key::FullEnter}},
  });
}

TEST(KeyDecoder, LoneEscIsDecidedByFlush) {
  KeyDecoder d;
  Keys out;
  d.Feed("\x1b", out);
  // A single ESC may be the key or the start of a sequence, so Feed holds it back until more bytes
  // or a Flush arrive.
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.Flush(out);
  EXPECT_EQ(out, Keys{key::FullEsc});
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, EscFollowedByOtherBytesIsEscThenThoseKeys) {
  ExpectDecodes({
      {"\x1b\x1b", {key::FullEsc, key::FullEsc}},
      {"\x1bx", {key::FullEsc, 0x2D78}},
      {"\x1b\r", {key::FullEsc, key::FullEnter}},
      {"\x1b\x1b[A", {key::FullEsc, key::Up}},
  });
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsJoined) {
  KeyDecoder d;
  Keys out;
  d.Feed("\x1b", out);
  d.Feed("[", out);
  d.Feed("2", out);
  EXPECT_TRUE(out.empty());
  d.Feed("1~", out);
  EXPECT_EQ(out, Keys{key::F10});
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, FlushDropsAnUnfinishedSequence) {
  KeyDecoder d;
  Keys out;
  d.Feed("\x1b[1", out);
  d.Flush(out);
  EXPECT_TRUE(out.empty());
  // Had the dropped bytes left any state behind, this a would be taken as the end of the sequence
  // ESC [ 1 a.
  d.Feed("a", out);
  EXPECT_EQ(out, Keys{0x1E61});
}

TEST(KeyDecoder, ControlByteBreaksASequenceAndCountsItself) {
  ExpectDecodes({
      {"\x1b[1\r", {key::FullEnter}},
      {"\x1b[\x1b[B", {key::Down}},
  });
}

TEST(KeyDecoder, OverlongSequenceIsNoise) {
  // What cannot be a key any more is dropped; the bytes after it are keys again.
  Keys keys = DecodeKeys("\x1b[" + std::string(40, '1') + "~z");
  ASSERT_GE(keys.size(), 2u);
  EXPECT_LT(keys.size(), 40u);
  EXPECT_EQ(keys.back(), 0x2C7A);
  // Leaves out the last two keys, which are ~ and z. Adding to i avoids subtracting from an
  // unsigned size.
  for (size_t i = 0; i + 2 < keys.size(); ++i) EXPECT_EQ(keys[i], 0x0231);
}

TEST(KeyDecoder, Utf8TextInSingleByteModeBecomesCodePage437) {
  // These keys have a high byte of 0, as no scan code belongs to them: U+00E9 is just 0x82. After
  // a broken character the z is still delivered.
  ExpectDecodes({
      {"\xc3\xa9", {0x82}},          // e acute
      {"\xc3\x84\xc3\xbc", {0x8E, 0x81}},
      {"\xe2\x94\x80", {0xC4}},       // box horizontal
      {"\xe3\x81\x82", {}},           // hiragana a has no glyph
      {"\xc2\xa0", {}},               // no-break space is not typed as 0xFF
      {"\xc0\xaf", {}},               // overlong encoding
      {"\xed\xa0\x80", {}},           // surrogate
      {"\x80z", {0x2C7A}},            // stray continuation byte
      {"\xc3z", {0x2C7A}},            // broken character
  });
}

TEST(KeyDecoder, Utf8TextInDoubleByteModeBecomesShiftJisPairs) {
  // A two-byte character arrives as two keys, lead byte first, so a reader has to put the pair
  // together again.
  ExpectDecodes(
      {
          {"\xe3\x81\x82", {0x82, 0xA0}},           // hiragana a
          {"\xe6\xbc\xa2\xe5\xad\x97", {0x8A, 0xBF, 0x8E, 0x9A}},  // kanji
          {"\xef\xbd\xb1", {0xB1}},                 // half-width katakana a
          {"a", {0x1E61}},
      },
      true);
}

TEST(KeyDecoder, Utf8CharacterSplitAcrossReadsIsJoined) {
  KeyDecoder d(true);
  Keys out;
  d.Feed("\xe3", out);
  d.Feed("\x81", out);
  EXPECT_TRUE(d.Pending());
  d.Feed("\x82", out);
  EXPECT_EQ(out, (Keys{0x82, 0xA0}));
}

// However the bytes are split between reads, the same keys come out: the decoder
// keeps all its state between calls.
TEST(KeyDecoder, SplittingTheInputChangesNothing) {
  // Repeating ESC, [, O and other characters of the grammar makes random strings form real
  // sequences far more often.
  const std::string alphabet = std::string("\x1b\x1b\x1b[[[OO0123456789;;~~^$@ABCDHFPQRSZauq\r\x7f") +
                               "\xc3\xa9\xe3\x81\x82\x80\xff";
  // A fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (bool doubleByte : {false, true}) {
    for (int round = 0; round < 3000; ++round) {
      std::string bytes;
      const size_t len = rng() % 24;
      for (size_t i = 0; i < len; ++i) bytes.push_back(alphabet[rng() % alphabet.size()]);
      const Keys whole = DecodeKeys(bytes, doubleByte);
      KeyDecoder d(doubleByte);
      Keys split;
      for (size_t i = 0; i < bytes.size();) {
        // Pieces of one to four bytes cut through both escape sequences and UTF-8 characters;
        // substr shortens the last piece at the end of the input.
        const size_t n = 1 + rng() % 4;
        d.Feed(std::string_view(bytes).substr(i, n), split);
        i += n;
      }
      // DecodeKeys settles a trailing ESC, so the split run needs the same final step to be
      // comparable.
      d.Flush(split);
      ASSERT_EQ(split, whole) << ::testing::PrintToString(bytes);
      for (uint16_t k : whole) ASSERT_NE(k, 0) << ::testing::PrintToString(bytes);
    }
  }
}

}  // namespace
}  // namespace korv
