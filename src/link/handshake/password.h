#pragma once
// Passwords: the one the pager asks for when it connects, and setting a new one.
#include <cstdint>
#include <string_view>

#include "link/handshake/connection.h"

namespace korv {

// After the pager asked for its password: the default, the FLEX3 second default,
// the map's model password, and else what the technician types (until the pager takes
// it). Open once a password was accepted or the model password was tried (see
// Connection::modelPasswordRefused); it returns nothing else, but it ends the attempt
// that ConnectOnce returns.
HandshakeResult EnterPassword(Connection& c);

// How the 'B' exchange with the password buffer ended; the numbers are the ones these
// answers are known by.
enum class [[nodiscard]] NewPasswordResult {
  Accepted,      // 1
  NoAck,         // -1: the command was not acknowledged
  NotConfirmed,  // -2: no request for confirmation, or no ACK after it
};
NewPasswordResult SendNewPassword(PagerLink& link);

// The retry window: the text, "HIT ANY KEY !" and the request to try again; waits
// for a key.
void RetryWindow(LinkScreens& screens, std::string_view text);

// Whether the character is allowed by a list such as "0x30,0x39|0x41,0x5A": pieces
// separated by '|', each one code or an inclusive range of two.
bool PasswordCharAllowed(std::string_view allowed, uint8_t c);

// A choice of the [PASSWORD] entry: kind 1 the value text is the password, kind 2 the
// technician types one twice from the value text's allowed characters.
enum class [[nodiscard]] SetPasswordResult {
  Set,     // 1: the pager took the new password
  NotSet,  // 0: the technician gave up, or a fixed one was refused
};
SetPasswordResult SetPagerPassword(PagerLink& link, LinkScreens& screens, int kind, std::string_view valueText);

}  // namespace korv
