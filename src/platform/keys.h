#pragma once
// Keys. A key is read in the keyboard's full form, scan code << 8 | character code
// (Esc 0x011B, Enter 0x1C0D, Backspace 0x0E08); the 16-bit code most screens use is
// the character code when there is one, else scan code << 8 (F1 0x3B00).
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <initializer_list>

namespace korv {

namespace key {
constexpr uint16_t Tab = 0x0009, Enter = 0x000D, Esc = 0x001B, Backspace = 0x0008, Space = 0x0020;
constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F6 = 0x4000,
                   F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
constexpr uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00, End = 0x4F00,
                   Down = 0x5000, PgDn = 0x5100, Insert = 0x5200, Delete = 0x5300;
// Full forms of the keys that have a character code.
constexpr uint16_t FullEsc = 0x011B, FullEnter = 0x1C0D, FullBackspace = 0x0E08, FullTab = 0x0F09,
                   FullSpace = 0x3920;
}  // namespace key

// The 16-bit code of a full-form key.
constexpr uint16_t KeyCode(uint16_t full) { return (full & 0xFF) ? (full & 0xFF) : full; }

// Where keys come from: the terminal, or a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key arrives; returns its full form.
  virtual uint16_t ReadFull() = 0;
  // A waiting key's full form, or 0 at once when none is waiting.
  virtual uint16_t PollFull() = 0;

  uint16_t GetKey() { return KeyCode(ReadFull()); }
  uint16_t PollKey() {
    uint16_t k = PollFull();
    return k ? KeyCode(k) : 0;
  }
};

// Thrown by ScriptedKeys when a screen asks for more keys than the test gave:
// the test fails instead of hanging.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("scripted keys exhausted") {}
};

// Keys for tests. Codes given in the 16-bit form get their full form back
// (character keys scan 0 except the few whose scan code the field editor tests).
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<uint16_t> codes) { for (auto c : codes) Push(c); }
  void Push(uint16_t code) { queue_.push_back(ToFull(code)); }
  void PushFull(uint16_t full) { queue_.push_back(full); }
  void PushText(std::string_view text) { for (unsigned char c : text) Push(c); }
  bool Empty() const { return queue_.empty(); }
  size_t Left() const { return queue_.size(); }

  uint16_t ReadFull() override {
    if (queue_.empty()) throw KeysExhausted();
    uint16_t k = queue_.front();
    queue_.pop_front();
    return k;
  }
  uint16_t PollFull() override { return queue_.empty() ? 0 : ReadFull(); }

  static uint16_t ToFull(uint16_t code) {
    switch (code) {
      case key::Esc: return key::FullEsc;
      case key::Enter: return key::FullEnter;
      case key::Backspace: return key::FullBackspace;
      case key::Tab: return key::FullTab;
      case key::Space: return key::FullSpace;
      default: return code;
    }
  }

 private:
  std::deque<uint16_t> queue_;
};

}  // namespace korv
