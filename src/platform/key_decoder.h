#pragma once
// Turns the bytes a terminal sends into keys in the keyboard's full form
// (scan code << 8 | character code). Knows the sequences of xterm (CSI and SS3,
// with or without modifier parameters), the Linux console, rxvt, tmux/screen,
// PuTTY and VT220 terminals. Typed UTF-8 text becomes Shift-JIS byte pairs in
// double-byte mode (each byte a key with scan code 0), else the code page 437
// byte of the character where there is one; other text is dropped.
//
// The decoder never waits: an Esc that may start a sequence is held until more
// bytes arrive or the caller, after a short quiet time, calls Flush.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

class SjisCodec;

// The full form of a printable or control ASCII byte: the PC keyboard's scan code
// for it (US layout) and the byte; Enter for CR and LF, Backspace for DEL and BS.
// 0 for a byte no key produces (NUL, bytes from 0x80).
uint16_t AsciiKey(uint8_t byte);

class KeyDecoder {
 public:
  explicit KeyDecoder(bool doubleByte = false);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  void SetDoubleByte(bool on) { doubleByte_ = on; }
  bool DoubleByte() const { return doubleByte_; }

  // Decodes bytes; complete keys are appended to out.
  void Feed(std::string_view bytes, std::vector<uint16_t>& out);
  // True while an incomplete sequence (a lone Esc, a started escape sequence or
  // a part of a UTF-8 character) is held.
  bool Pending() const { return !held_.empty(); }
  // Decides what is held as it stands: a lone Esc becomes Esc; an unfinished
  // escape sequence or UTF-8 character is dropped.
  void Flush(std::vector<uint16_t>& out);

 private:
  void Byte(uint8_t b, std::vector<uint16_t>& out);
  void Sequence(std::vector<uint16_t>& out);  // a complete escape sequence in held_
  void Text(char32_t cp, std::vector<uint16_t>& out);

  bool doubleByte_;
  std::string held_;        // bytes of the unfinished escape sequence or UTF-8 character
  int utf8Need_ = 0;        // continuation bytes still expected
  std::unique_ptr<SjisCodec> sjis_;  // opened on first double-byte text
};

// Feeds bytes and flushes: the keys a terminal sending just these bytes produces.
std::vector<uint16_t> DecodeKeys(std::string_view bytes, bool doubleByte = false);

}  // namespace korv
