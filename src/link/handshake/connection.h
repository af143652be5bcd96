#pragma once
// One connection in progress and how an attempt ends: what the handshake and the
// password the pager asks for work on.
#include <cstdint>
#include <string>

#include "link/line/link.h"
#include "link/line/link_screens.h"

namespace korv {

// What the handshake needs to know of the chosen model.
struct PagerProfile {
  uint8_t modelCode = 0;
  bool variant2 = false;  // POCSAG2 / FLEX2: no model-code query
  bool flex3 = false;     // FLEX3: a second default password is tried
  bool hasExceptionCpu = false;
  std::string exceptionCpu;  // comma-separated CPU ids that may not be written
  bool hasReceiptPart = false;
  std::string receiptPart;   // comma-separated part ids that are warned about
  bool hasModelPassword = false;
  std::string modelPassword;  // four characters
};

// One connection in progress. The verdicts (write permission, part listed, password
// buffer) are kept in the link.
struct Connection {
  PagerLink& link;
  LinkScreens& screens;
  const PagerProfile& profile;
  bool modelPasswordRefused = false;  // the pager refused the map's model password
};

// How a connection attempt ended; the numbers are the ones these answers are known by.
enum class [[nodiscard]] HandshakeResult {
  Open,            // 1
  PasswordWanted,  // 2
  Refused,         // -1: refused, or wrong model
  NoAnswer,        // -2
  Locked,          // -3
  ReaderFailed,    // -4: the read/writer did not connect
};

}  // namespace korv
