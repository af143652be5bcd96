/*
 * Converts between screen bytes, Unicode code points and UTF-8, in code page 437 or, on a
 * double-byte screen, Shift-JIS. Code points are the meeting place: RowGlyphs and SystemText turn
 * bytes into them, while ScreenText decodes UTF-8 into them and looks up the screen's bytes. In
 * these paths 0 stands for a failed decoding, and the callers then fall back to a single-byte
 * glyph or '?'. The Shift-JIS paths share the two iconv handles held by an SjisCodec, whose
 * conversion state is reset before each use.
 */
#include "platform/cp437.h"

#include <iconv.h>

#include <cstring>

namespace korv {

namespace {

// Code page 437 as the PC text screen draws it.
constexpr std::array<char16_t, 256> kCp437 = {
    // 0x00: NUL shows blank; the rest are the PC's graphic glyphs
    u' ', u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    // 0x20
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'\u2302',
    // 0x80
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // 0xA0
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // 0xC0
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 0xE0
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' ',  // 0xFF shows blank
};

// The frame and junction bytes of a double-byte screen: single-line box glyphs.
struct DoubleByteGlyph {
  uint8_t byte;
  char32_t cp;
};
constexpr DoubleByteGlyph kDoubleByteFrame[] = {
    {0x01, U'\u250C'}, {0x02, U'\u2510'}, {0x03, U'\u2514'}, {0x04, U'\u2518'}, {0x05, U'\u2502'},
    {0x06, U'\u2500'}, {0x15, U'\u2534'}, {0x16, U'\u252C'}, {0x17, U'\u2524'}, {0x19, U'\u251C'},
};

// Both ranges run in the same order, so an offset is enough: 0xB1 is 0x10 past the first byte and
// gives U+FF71.
constexpr uint8_t kKatakanaFirst = 0xA1, kKatakanaLast = 0xDF;
constexpr char32_t kHalfwidthKatakana = U'\uFF61';

iconv_t AsIconv(void* p) { return static_cast<iconv_t>(p); }
// iconv_open reports failure as -1 cast to a pointer; it becomes null here so that the codec can
// test its handles plainly.
void* OpenIconv(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}
// Code page 932 is the superset the Japanese text screen shows; plain Shift-JIS
// where the system lacks it.
void* OpenSjis(bool toUnicode) {
  // The byte order is named in UTF-32LE, so iconv adds no byte order mark and Decode and Encode
  // can count on the low byte coming first.
  for (const char* name : {"CP932", "SHIFT_JIS"}) {
    void* cd = toUnicode ? OpenIconv("UTF-32LE", name) : OpenIconv(name, "UTF-32LE");
    if (cd) return cd;
  }
  return nullptr;
}

// Runs one conversion from scratch; the output bytes, or empty on failure.
std::string Convert(void* cd, const char* in, size_t inLen) {
  if (!cd) return {};
  // Clears any state left by an earlier conversion, including one that stopped on a bad sequence.
  iconv(AsIconv(cd), nullptr, nullptr, nullptr, nullptr);
  char buf[16];
  char* src = const_cast<char*>(in);
  char* dst = buf;
  size_t srcLeft = inLen, dstLeft = sizeof buf;
  // Input left over means an incomplete character, which counts as a failure just as an iconv
  // error does.
  if (iconv(AsIconv(cd), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) return {};
  // A call without input flushes what the converter still holds back; without it a delayed
  // character could be lost.
  if (iconv(AsIconv(cd), nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return {};
  return std::string(buf, static_cast<size_t>(dst - buf));
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kCp437[byte]; }

int UnicodeToCp437(char32_t cp) {
  // Starting at 0x20 makes a space come back as 0x20 and not as 0x00, which shows the same blank.
  // As an example, U+00E9 is found at 0x82.
  for (int b = 0x20; b < 0xFF; ++b)
    if (kCp437[static_cast<size_t>(b)] == cp) return b;
  return -1;
}

char32_t CellGlyph(uint8_t byte, bool doubleByte) {
  if (doubleByte) {
    // The frame bytes are looked up first, since code page 437 has other glyphs at the same
    // values. A byte in neither double-byte set falls through to the table below.
    for (const auto& g : kDoubleByteFrame)
      if (g.byte == byte) return g.cp;
    if (byte >= kKatakanaFirst && byte <= kKatakanaLast) return kHalfwidthKatakana + (byte - kKatakanaFirst);
  }
  return kCp437[byte];
}

// Either handle may end up null; Convert then returns nothing, so Decode gives 0 and Encode an
// empty string.
SjisCodec::SjisCodec() : toUnicode_(OpenSjis(true)), fromUnicode_(OpenSjis(false)) {}

SjisCodec::~SjisCodec() {
  if (toUnicode_) iconv_close(AsIconv(toUnicode_));
  if (fromUnicode_) iconv_close(AsIconv(fromUnicode_));
}

bool SjisCodec::Ok() const { return toUnicode_ && fromUnicode_; }

char32_t SjisCodec::Decode(uint8_t lead, uint8_t trail) {
  if (!IsSjisLead(lead) || !IsSjisTrail(trail)) return 0;
  const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::string out = Convert(toUnicode_, in, 2);
  // One UTF-32 character is four bytes. A pair that iconv reads as two characters gives eight and
  // is refused, because it must not fill one wide glyph.
  if (out.size() != 4) return 0;  // not exactly one character
  char32_t cp = 0;
  // Builds the code point from the highest byte down: 82 A0 converts to 42 30 00 00, which gives
  // 0x3042.
  for (int i = 3; i >= 0; --i) cp = cp << 8 | static_cast<uint8_t>(out[static_cast<size_t>(i)]);
  return cp;
}

std::string SjisCodec::Encode(char32_t cp) {
  char in[4];
  for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
  std::string out = Convert(fromUnicode_, in, 4);
  // A two-byte result is kept only if IsSjisLead and IsSjisTrail accept it, so that Decode will
  // recognise the pair when the screen is read back.
  if (out.size() == 2 && !(IsSjisLead(static_cast<uint8_t>(out[0])) && IsSjisTrail(static_cast<uint8_t>(out[1]))))
    return {};
  return out.size() <= 2 ? out : std::string();
}

GlyphRow RowGlyphs(const CellScreen& screen, int y, SjisCodec& sjis) {
  GlyphRow row{};
  for (int x = 0; x < kScreenCols; ++x) {
    const uint8_t b = screen.At(x, y).ch;
    // A lead byte in the last column has no second cell to pair with and is drawn alone.
    if (screen.doubleByte && IsSjisLead(b) && x + 1 < kScreenCols) {
      if (char32_t cp = sjis.Decode(b, screen.At(x + 1, y).ch)) {
        row[static_cast<size_t>(x)] = Glyph{cp, true, false};
        row[static_cast<size_t>(x + 1)] = Glyph{U' ', false, true};
        // Steps over the trail cell, which must not be read as a character of its own. When
        // decoding fails there is no such step, and the next cell is examined afresh, possibly as
        // a lead byte.
        ++x;
        continue;
      }
    }
    row[static_cast<size_t>(x)] = Glyph{CellGlyph(b, screen.doubleByte), false, false};
  }
  return row;
}

int Utf8SequenceLength(uint8_t lead) {
  // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 would go beyond U+10FFFF,
  // so none of them starts a sequence.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char32_t DecodeUtf8Sequence(std::string_view s) {
  // The smallest code point that needs each length, indexed by the length; anything below it is
  // overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (s.size() < 2 || s.size() > 4) return 0;
  // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. C3 A9 thus gives 3, then 3 << 6 | 0x29 = 0xE9. The lead byte's own class is not
  // tested here, so callers pick the length with Utf8SequenceLength.
  char32_t cp = static_cast<uint8_t>(s[0]) & (0x7F >> s.size());
  for (size_t i = 1; i < s.size(); ++i) {
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (static_cast<uint8_t>(s[i]) & 0x3F);
  }
  if (cp < kMin[s.size()] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return cp;
}

namespace {

// Shift-JIS through sjis, or code page 437 when it is null.
std::string ScreenBytes(std::string_view utf8, SjisCodec* sjis) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b));
      ++i;
      continue;
    }
    const size_t n = static_cast<size_t>(Utf8SequenceLength(b));
    // The length is checked before the substring is taken, so a sequence cut off by the end of the
    // text counts as malformed. Zero is free to mean failure because a NUL byte was already
    // handled as ASCII.
    const char32_t cp = n && i + n <= utf8.size() ? DecodeUtf8Sequence(utf8.substr(i, n)) : 0;
    // A malformed sequence costs one byte and one '?', and reading resumes at the very next byte.
    // A valid character is consumed whole, so one the screen lacks gives a single '?'.
    i += cp ? n : 1;
    std::string bytes;
    if (cp && sjis) bytes = sjis->Encode(cp);
    else if (int c = cp ? UnicodeToCp437(cp) : -1; c >= 0) bytes.push_back(static_cast<char>(c));
    out += bytes.empty() ? std::string("?") : bytes;
  }
  return out;
}

}  // namespace

std::string ScreenText(std::string_view utf8, bool doubleByte, SjisCodec& sjis) {
  return ScreenBytes(utf8, doubleByte ? &sjis : nullptr);
}

std::string ScreenText(std::string_view utf8, bool doubleByte) {
  if (!doubleByte) return ScreenBytes(utf8, nullptr);
  SjisCodec sjis;
  return ScreenBytes(utf8, &sjis);
}

std::string FieldToSystem(std::string_view typed, std::string_view offered, std::string_view system, bool doubleByte,
                          SjisCodec& sjis) {
  // With system "Rő.TXT" offered as "R?.TXT", typing "R?.TXT.BAK" yields "Rő.TXT.BAK": the true
  // name is kept and only ".BAK" is converted. If the offered part itself was edited, the link to
  // the real name is gone and all of the text is taken as typed.
  if (typed.starts_with(offered)) return std::string(system) + SystemText(typed.substr(offered.size()), doubleByte, sjis);
  return SystemText(typed, doubleByte, sjis);
}

std::string SystemText(std::string_view screenBytes, bool doubleByte, SjisCodec& sjis) {
  std::string out;
  for (size_t i = 0; i < screenBytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(screenBytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    if (doubleByte && i + 1 < screenBytes.size()) {
      // A pair is tried before the single byte, because a trail byte may lie in the ASCII range
      // and would otherwise be copied as a separate letter.
      if (char32_t cp = sjis.Decode(b, static_cast<uint8_t>(screenBytes[i + 1]))) {
        AppendUtf8(out, cp);
        ++i;
        continue;
      }
    }
    AppendUtf8(out, CellGlyph(b, doubleByte));
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Each continuation byte carries six bits, highest first: U+20AC becomes E2 82 AC. The code
  // point is not checked for validity here.
  auto put = [&](uint32_t v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

}  // namespace korv
