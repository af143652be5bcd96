#include "link/handshake/password.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/keys.h"

namespace korv {

namespace {

constexpr uint32_t kPasswordPauseMs = 200;

constexpr std::string_view kPromptEnter = "ENTER PASSWORD : ";
constexpr std::string_view kPromptOnceMore = "Once More      : ";
constexpr std::string_view kTextTryAgain = "Please try again to set Password !";
constexpr std::string_view kTextInputError = "Input Error";
constexpr std::string_view kTextPasswordErrorTyped = "Password Error !!";
constexpr std::string_view kTextPasswordMismatch = "Password Error";

constexpr uint8_t kFieldPlain = 0x07;
constexpr uint8_t kFieldMarked = 0x03;

using Password = std::array<uint8_t, kPasswordLength>;

// The first four bytes of text; a shorter text is padded as an erased field.
Password PasswordFrom(std::string_view text) {
  Password p;
  p.fill(0xFF);
  for (size_t i = 0; i < p.size() && i < text.size(); ++i) p[i] = static_cast<uint8_t>(text[i]);
  return p;
}

std::optional<uint8_t> SendAndAnswer(PagerLink& link, const Password& p) {
  link.password = p;
  SendPassword(link);
  return ReceiveByte(link);
}

bool TypedCharacter(uint16_t k) { return k < 0x80 && std::isalnum(k); }

// The four-cell field with its count of typed characters.
struct Field {
  LinkScreens& screens;
  uint8_t plainAttr;
  Password typed{};
  size_t count = 0;

  void Clear() {
    for (int i = 0; i < static_cast<int>(kPasswordLength); ++i) screens.PasswordCell(i, ' ');
    screens.ColourPasswordField(plainAttr);
    count = 0;
  }
  // A character for the field; false when the field was already full.
  bool Add(uint8_t c) {
    if (count == kPasswordLength) return false;
    typed[count] = c;
    screens.PasswordCell(static_cast<int>(count), '*');
    ++count;
    return true;
  }
  void Backspace() {
    if (count == 0) return;
    --count;
    screens.PasswordCell(static_cast<int>(count), ' ');
  }
  bool Full() const { return count == kPasswordLength; }
};

}  // namespace

void RetryWindow(LinkScreens& screens, std::string_view text) {
  screens.Notice(text, kTextHitAnyKey, kTextTryAgain);
}

HandshakeResult EnterPassword(Connection& c) {
  PagerLink& link = c.link;
  link.clock.WaitMs(kPasswordPauseMs);
  if (SendAndAnswer(link, PasswordFrom(link.settings.defaultPassword)) == kAck) {
    c.screens.CloseTop();
    return HandshakeResult::Open;
  }
  if (c.profile.flex3 && SendAndAnswer(link, PasswordFrom(link.settings.flex3Password)) == kAck) {
    c.screens.CloseTop();
    return HandshakeResult::Open;
  }
  if (c.profile.hasModelPassword) {
    if (SendAndAnswer(link, PasswordFrom(c.profile.modelPassword)) != kAck) c.modelPasswordRefused = true;
    c.screens.CloseTop();
    return HandshakeResult::Open;
  }

  c.screens.OpenPasswordField(kPromptEnter, kFieldPlain);
  Field field{c.screens, kFieldPlain};
  for (;;) {
    uint16_t k = c.screens.GetKey();
    if (TypedCharacter(k)) {
      if (field.Add(static_cast<uint8_t>(k))) continue;
      c.screens.ColourPasswordField(kFieldMarked);
      RetryWindow(c.screens, kTextInputError);
      field.Clear();
    } else if (k == key::Backspace) {
      field.Backspace();
    } else if (k == key::Esc) {
      if (field.count > 0) field.Clear();
      else c.screens.QuitPrompt();
    } else if (k == key::Enter) {
      if (field.Full()) {
        if (SendAndAnswer(link, field.typed) == kAck) {
          c.screens.CloseTop();  // the password window
          c.screens.CloseTop();  // the connect screen
          return HandshakeResult::Open;
        }
        RetryWindow(c.screens, kTextPasswordErrorTyped);
      } else {
        RetryWindow(c.screens, kTextInputError);
      }
      field.Clear();
    }
  }
}

NewPasswordResult SendNewPassword(PagerLink& link) {
  FlushReceive(link);
  EnablePortInterrupt(link, 1);
  NewPasswordResult result = NewPasswordResult::NotConfirmed;
  SendByte(link, kCmdNewPassword);
  if (ReceiveByte(link) != kAck) {
    result = NewPasswordResult::NoAck;
  } else {
    link.clock.WaitMs(kPasswordPauseMs);
    SendPassword(link);
    if (ReceiveByte(link) == kAnsPasswordWanted) {
      link.clock.WaitMs(kPasswordPauseMs);
      SendPassword(link);
      if (ReceiveByte(link) == kAck) result = NewPasswordResult::Accepted;
    }
  }
  EnablePortInterrupt(link, 0);
  return result;
}

bool PasswordCharAllowed(std::string_view allowed, uint8_t c) {
  size_t start = 0;
  while (start < allowed.size()) {
    size_t bar = allowed.find('|', start);
    std::string piece(allowed.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    char* end = nullptr;
    long lo = std::strtol(piece.c_str(), &end, 0);
    if (end != piece.c_str()) {
      long hi = lo;
      if (*end == ',') {
        char* end2 = nullptr;
        long v = std::strtol(end + 1, &end2, 0);
        if (end2 != end + 1) hi = v;
      }
      if (c >= lo && c <= hi) return true;
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return false;
}

namespace {

enum class Typed { Done, Escaped };

// Keys for one four-character field until Enter with a full field (Done) or Esc on an
// empty one (Escaped). A fifth character or an early Enter shows "Input Error".
Typed TypeFour(LinkScreens& screens, Field& field, std::string_view allowed, bool enterEndsAnyway,
               bool* full) {
  for (;;) {
    uint16_t k = screens.GetKey();
    if (k < 0x100 && k != key::Backspace && k != key::Esc && k != key::Enter &&
        PasswordCharAllowed(allowed, static_cast<uint8_t>(k))) {
      if (field.Add(static_cast<uint8_t>(k))) continue;
      RetryWindow(screens, kTextInputError);
      field.Clear();
    } else if (k == key::Backspace) {
      field.Backspace();
    } else if (k == key::Esc) {
      if (field.count == 0) return Typed::Escaped;
      field.Clear();
    } else if (k == key::Enter) {
      if (enterEndsAnyway || field.Full()) {
        *full = field.Full();
        return Typed::Done;
      }
      RetryWindow(screens, kTextInputError);
      field.Clear();
    }
  }
}

}  // namespace

SetPasswordResult SetPagerPassword(PagerLink& link, LinkScreens& screens, int kind, std::string_view valueText) {
  if (kind == 1) {
    link.password = PasswordFrom(valueText);
    if (SendNewPassword(link) == NewPasswordResult::Accepted) {
      link.sink.Message(kMsgOk, kTextSuccessful);
      return SetPasswordResult::Set;
    }
    RetryWindow(screens, kTextWriteFailed);
    return SetPasswordResult::NotSet;
  }
  if (kind != 2) return SetPasswordResult::NotSet;

  screens.OpenPasswordField(kPromptEnter, kFieldMarked);
  Field first{screens, kFieldMarked};
  for (;;) {
    bool full = false;
    if (TypeFour(screens, first, valueText, false, &full) == Typed::Escaped) {
      screens.CloseTop();
      return SetPasswordResult::NotSet;
    }
    screens.OpenPasswordField(kPromptOnceMore, kFieldMarked);
    Field again{screens, kFieldMarked};
    Typed t = TypeFour(screens, again, valueText, true, &full);
    screens.CloseTop();
    if (t == Typed::Escaped) {
      first.Clear();
      continue;
    }
    if (!full || again.typed != first.typed) {
      RetryWindow(screens, kTextPasswordMismatch);
      first.Clear();
      continue;
    }
    link.password = first.typed;
    if (SendNewPassword(link) == NewPasswordResult::Accepted) {
      link.sink.Message(kMsgOk, kTextSuccessful);
      screens.CloseTop();
      return SetPasswordResult::Set;
    }
    RetryWindow(screens, kTextWriteFailed);
    first.Clear();
  }
}

}  // namespace korv
