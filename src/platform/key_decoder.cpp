#include "platform/key_decoder.h"

#include <array>
#include <charconv>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace korv {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxSequence = 32;  // longer is line noise, not a key

constexpr uint16_t kShiftTab = 0x0F00, kF11 = 0x8500, kF12 = 0x8600;

// PC keyboard scan codes (US layout) and the characters their key types.
struct ScanKey {
  uint8_t scan;
  const char* chars;
};
constexpr ScanKey kScanKeys[] = {
    {0x02, "1!"}, {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"}, {0x07, "6^"}, {0x08, "7&"},
    {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"}, {0x0D, "=+"}, {0x10, "qQ"}, {0x11, "wW"},
    {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"}, {0x15, "yY"}, {0x16, "uU"}, {0x17, "iI"}, {0x18, "oO"},
    {0x19, "pP"}, {0x1A, "[{"}, {0x1B, "]}"}, {0x1E, "aA"}, {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"},
    {0x22, "gG"}, {0x23, "hH"}, {0x24, "jJ"}, {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""},
    {0x29, "`~"}, {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"}, {0x30, "bB"},
    {0x31, "nN"}, {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"}, {0x39, " "},
};

// Control bytes whose key is not Ctrl with a letter.
struct ControlKey {
  uint8_t byte;
  uint16_t full;
};
constexpr ControlKey kControlKeys[] = {
    {0x08, key::FullBackspace}, {0x09, key::FullTab}, {0x0A, key::FullEnter}, {0x0D, key::FullEnter},
    {0x1B, key::FullEsc},       {0x1C, 0x2B1C},       {0x1D, 0x1B1D},         {0x1E, 0x071E},
    {0x1F, 0x0C1F},             {0x7F, key::FullBackspace},
};

constexpr std::array<uint16_t, 128> BuildAsciiKeys() {
  std::array<uint16_t, 128> t{};
  for (const auto& k : kScanKeys)
    for (const char* c = k.chars; *c; ++c) t[static_cast<uint8_t>(*c)] = static_cast<uint16_t>(k.scan << 8 | *c);
  for (int c = 1; c <= 26; ++c) t[static_cast<size_t>(c)] = static_cast<uint16_t>((t['a' + c - 1] & 0xFF00) | c);
  for (const auto& k : kControlKeys) t[k.byte] = k.full;
  return t;
}
constexpr std::array<uint16_t, 128> kAsciiKeys = BuildAsciiKeys();

// Final letters of CSI and SS3 sequences that name a key whatever their parameters.
struct FinalKey {
  char final;
  uint16_t full;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', key::Up},   {'B', key::Down}, {'C', key::Right}, {'D', key::Left}, {'H', key::Home},
    {'F', key::End},  {'P', key::F1},   {'Q', key::F2},    {'R', key::F3},   {'S', key::F4},
    {'Z', kShiftTab},
    // rxvt: shifted arrows
    {'a', key::Up},   {'b', key::Down}, {'c', key::Right}, {'d', key::Left},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', key::Up}, {'B', key::Down}, {'C', key::Right}, {'D', key::Left}, {'H', key::Home}, {'F', key::End},
    {'P', key::F1}, {'Q', key::F2},   {'R', key::F3},    {'S', key::F4},
    // rxvt: control arrows
    {'a', key::Up}, {'b', key::Down}, {'c', key::Right}, {'d', key::Left},
    // keypad in application mode
    {'M', key::FullEnter},
};
// SS3 keypad characters in application mode: 'j'.. 'y' and 'X'.
constexpr std::string_view kSs3KeypadFinals = "jklmnopqrstuvwxyX";
constexpr std::string_view kSs3KeypadChars = "*+,-./0123456789=";

// Linux console: ESC [ [ A .. E.
constexpr uint16_t kLinuxConsoleF[] = {key::F1, key::F2, key::F3, key::F4, key::F5};

// ESC [ <n> ~ (xterm, VT220, PuTTY, tmux/screen, rxvt with ^ $ @ for modifiers).
struct TildeKey {
  int number;
  uint16_t full;
};
constexpr TildeKey kTildeKeys[] = {
    {1, key::Home},  {2, key::Insert}, {3, key::Delete}, {4, key::End},  {5, key::PgUp},  {6, key::PgDn},
    {7, key::Home},  {8, key::End},    {11, key::F1},    {12, key::F2},  {13, key::F3},   {14, key::F4},
    {15, key::F5},   {17, key::F6},    {18, key::F7},    {19, key::F8},  {20, key::F9},   {21, key::F10},
    {23, kF11},      {24, kF12},
};
constexpr int kModifyOtherKeys = 27;  // ESC [ 27 ; mod ; char ~

template <size_t N>
uint16_t LookUp(const FinalKey (&table)[N], char final) {
  for (const auto& k : table)
    if (k.final == final) return k.full;
  return 0;
}

// The numbers of a parameter string "n;m;..." (empty fields count as -1).
std::vector<int> Params(std::string_view p) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(';', start);
    if (end == std::string_view::npos) end = p.size();
    int v = -1;
    if (end > start) {
      auto r = std::from_chars(p.data() + start, p.data() + end, v);
      if (r.ec != std::errc() || r.ptr != p.data() + end) v = -2;  // not a plain number
    }
    out.push_back(v);
    start = end + 1;
  }
  return out;
}

uint16_t CharacterKey(int code) { return code > 0 && code < 0x80 ? AsciiKey(static_cast<uint8_t>(code)) : 0; }

uint16_t CsiKey(std::string_view params, char final) {
  const std::vector<int> p = Params(params);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (p[0] == kModifyOtherKeys && p.size() == 3) return CharacterKey(p[2]);
    for (const auto& k : kTildeKeys)
      if (k.number == p[0]) return k.full;
    return 0;
  }
  if (final == 'u') return CharacterKey(p[0]);  // CSI char ; mod u
  // Letter keys carry no number or "1;modifier"; other numbers are reports, not keys.
  if (p[0] != -1 && p[0] != 1) return 0;
  return LookUp(kCsiFinals, final);
}

uint16_t Ss3Key(char final) {
  if (uint16_t k = LookUp(kSs3Finals, final)) return k;
  size_t i = kSs3KeypadFinals.find(final);
  return i == std::string_view::npos ? 0 : AsciiKey(static_cast<uint8_t>(kSs3KeypadChars[i]));
}

bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

uint16_t AsciiKey(uint8_t byte) { return byte < 0x80 ? kAsciiKeys[byte] : 0; }

KeyDecoder::KeyDecoder(bool doubleByte) : doubleByte_(doubleByte) {}
KeyDecoder::~KeyDecoder() = default;

void KeyDecoder::Feed(std::string_view bytes, std::vector<uint16_t>& out) {
  for (unsigned char b : bytes) Byte(b, out);
}

void KeyDecoder::Flush(std::vector<uint16_t>& out) {
  if (held_.size() == 1 && static_cast<uint8_t>(held_[0]) == kEsc) out.push_back(key::FullEsc);
  held_.clear();
  utf8Need_ = 0;
}

void KeyDecoder::Byte(uint8_t b, std::vector<uint16_t>& out) {
  if (held_.empty()) {
    if (b == kEsc) {
      held_.push_back(static_cast<char>(b));
    } else if (b < 0x80) {
      if (uint16_t k = AsciiKey(b)) out.push_back(k);
    } else if (int n = Utf8SequenceLength(b)) {
      held_.push_back(static_cast<char>(b));
      utf8Need_ = n - 1;
    }  // a stray continuation or invalid byte is dropped
    return;
  }

  if (utf8Need_ > 0) {
    if ((b & 0xC0) != 0x80) {  // broken character: drop it, the byte starts afresh
      held_.clear();
      utf8Need_ = 0;
      Byte(b, out);
      return;
    }
    held_.push_back(static_cast<char>(b));
    if (--utf8Need_ == 0) {
      char32_t cp = DecodeUtf8Sequence(held_);
      held_.clear();
      if (cp) Text(cp, out);
    }
    return;
  }

  // An escape sequence is under way.
  if (held_.size() == 1) {
    if (b == '[' || b == 'O') {
      held_.push_back(static_cast<char>(b));
    } else {
      // Esc followed by anything else was an Esc key; the byte is a key of its own.
      out.push_back(key::FullEsc);
      held_.clear();
      Byte(b, out);
    }
    return;
  }
  if (b < 0x20 || b >= 0x7F || held_.size() >= kMaxSequence) {
    // Not part of a sequence: what was held is noise; the byte counts by itself.
    held_.clear();
    Byte(b, out);
    return;
  }
  held_.push_back(static_cast<char>(b));
  const char intro = held_[1];
  if (intro == '[' && held_.size() == 3 && b == '[') return;  // Linux console function key follows
  const bool linuxConsole = intro == '[' && held_.size() == 4 && held_[2] == '[';
  if (IsFinal(b) || linuxConsole || (intro == '[' && b == '$' && held_.size() > 3)) Sequence(out);
}

void KeyDecoder::Sequence(std::vector<uint16_t>& out) {
  const std::string_view s(held_);
  const char intro = s[1], final = s.back();
  uint16_t k = 0;
  if (intro == 'O') {
    k = Ss3Key(final);
  } else if (s.size() == 4 && s[2] == '[') {
    if (final >= 'A' && final <= 'E') k = kLinuxConsoleF[final - 'A'];
  } else {
    std::string_view params = s.substr(2, s.size() - 3);
    // Parameters are digits and ';'; private markers ('<', '=', '>', '?') and
    // intermediates make it something other than a key.
    bool plain = params.find_first_not_of("0123456789;") == std::string_view::npos;
    if (plain) k = CsiKey(params, final);
  }
  held_.clear();
  if (k) out.push_back(k);
}

void KeyDecoder::Text(char32_t cp, std::vector<uint16_t>& out) {
  if (doubleByte_) {
    if (!sjis_) sjis_ = std::make_unique<SjisCodec>();
    for (unsigned char b : sjis_->Encode(cp)) out.push_back(b);
    return;
  }
  if (int b = UnicodeToCp437(cp); b >= 0) out.push_back(static_cast<uint16_t>(b));
}

std::vector<uint16_t> DecodeKeys(std::string_view bytes, bool doubleByte) {
  KeyDecoder d(doubleByte);
  std::vector<uint16_t> out;
  d.Feed(bytes, out);
  d.Flush(out);
  return out;
}

}  // namespace korv
