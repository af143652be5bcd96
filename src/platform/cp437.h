#pragma once
// What the terminal shows for the bytes of the cell screen: code page 437 glyphs,
// the double-byte frame set (single-line box glyphs) and Shift-JIS pairs, which
// occupy two cells.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace korv {

// The code page 437 glyph of a byte as a Unicode code point. 0x00 and 0xFF show
// as blanks; 0x01-0x1F and 0x7F are the PC's graphic glyphs.
char32_t Cp437ToUnicode(uint8_t byte);
// The code page 437 byte that shows cp (0x20-0xFE only, so no control glyph or
// blank comes back), or -1.
int UnicodeToCp437(char32_t cp);

// The glyph of one byte standing alone in a cell. In double-byte mode the frame
// bytes 0x01-0x06 and the junction bytes 0x15, 0x16, 0x17, 0x19 are single-line
// box glyphs and 0xA1-0xDF half-width katakana; other bytes keep their
// code page 437 glyph.
char32_t CellGlyph(uint8_t byte, bool doubleByte);

// Shift-JIS byte classes.
constexpr bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Shift-JIS (code page 932) to and from Unicode through iconv. Without the
// converter (iconv cannot open it) every conversion fails.
class SjisCodec {
 public:
  SjisCodec();
  ~SjisCodec();
  SjisCodec(const SjisCodec&) = delete;
  SjisCodec& operator=(const SjisCodec&) = delete;

  bool Ok() const;
  // The character of a lead/trail pair, or 0 when the pair is not a character.
  char32_t Decode(uint8_t lead, uint8_t trail);
  // The Shift-JIS bytes (one or two) of cp, or empty when it has none.
  std::string Encode(char32_t cp);

 private:
  void* toUnicode_;  // iconv_t
  void* fromUnicode_;
};

// What one cell shows. A double-width character stands in its first cell; the
// second cell of the pair has `continuation` set and shows nothing itself.
struct Glyph {
  char32_t cp = U' ';
  bool wide = false;          // the character covers this cell and the next
  bool continuation = false;  // second cell of a wide character
  bool operator==(const Glyph&) const = default;
};
using GlyphRow = std::array<Glyph, kScreenCols>;

// The glyphs of row y. In double-byte mode a lead byte followed by a trail byte
// in the same row that sjis converts is one character over both cells.
GlyphRow RowGlyphs(const CellScreen& screen, int y, SjisCodec& sjis);

// Appends the UTF-8 encoding of cp.
void AppendUtf8(std::string& out, char32_t cp);
// The length of the UTF-8 sequence a byte starts (2..4), or 0 when it starts none.
int Utf8SequenceLength(uint8_t lead);
// The character of one whole UTF-8 sequence, or 0 when it is malformed (overlong,
// a surrogate, beyond U+10FFFF).
char32_t DecodeUtf8Sequence(std::string_view s);

// The bytes a screen shows for text in the system's encoding (UTF-8: file names):
// code page 437, or Shift-JIS on a double-byte screen. A character the screen has no
// byte for, a byte that is no UTF-8, and a control character (which would move the
// text about or reach the terminal raw) show as '?'.
std::string ScreenText(std::string_view utf8, bool doubleByte, SjisCodec& sjis);
// The same for a name shown once (title line, messages): a converter of its own.
std::string ScreenText(std::string_view utf8, bool doubleByte);
// What a field offered with `offered` (the ScreenText of `system`) names on the system
// once edited to `typed`: the offered part stands for `system` itself, even where the
// screen could not show it exactly; the rest is typed text (SystemText).
std::string FieldToSystem(std::string_view typed, std::string_view offered, std::string_view system, bool doubleByte,
                          SjisCodec& sjis);
// The other way: the screen's bytes (typed text) as UTF-8 for the system. ASCII stays
// as it is; a Shift-JIS pair on a double-byte screen is its character; any other byte
// the glyph the screen shows for it.
std::string SystemText(std::string_view screenBytes, bool doubleByte, SjisCodec& sjis);

}  // namespace korv
