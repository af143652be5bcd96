#pragma once
// Connecting a pager: the connection loop, the handshake (identification, model
// selection) and, in read/writer mode, dialling and hanging up the ID-ROM read/writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/line/link.h"
#include "link/line/link_screens.h"

namespace korv {

struct RomMap;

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

// The profile of the loaded map for the chosen model code.
PagerProfile ProfileFromMap(const RomMap& map, uint8_t modelCode);
// The same for the model the map names `modelName` (code 0 when it names none).
PagerProfile ProfileOfModel(const RomMap& map, std::string_view modelName);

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

// What the read/writer answered to a dial or a hang-up.
enum class [[nodiscard]] ReaderResult {
  Answered,  // 0
  Failed,    // -4
};

// Before a pager's connection step: the port listening, settled and emptied.
void PrepareConnection(PagerLink& link);
// Until a connection is open: attempt, password, status screens. Returns when the
// pager is connected (the technician can leave only through the quit prompt).
void ConnectLoop(Connection& c);
// One attempt and, when the pager asks for it, its password: Open once the pager is
// connected.
HandshakeResult ConnectOnce(Connection& c);
// Once connected: the not-permitted window when the pager may not be written, then a
// clear screen.
void ConnectionOpened(Connection& c);
// Notes on the map when the pager refused the map's model password. True when that
// has happened, on this pager or an earlier one: the program must not go on.
bool ModelPasswordRefused(RomMap& map, const Connection& c);
// One attempt: the connect screen, a key, dialling in read/writer mode, the handshake
// and its status screen.
HandshakeResult ConnectAttempt(Connection& c);
HandshakeResult Handshake(Connection& c);
// What a handshake with this profile takes by its fixed waits, pauses and line time.
uint32_t HandshakeMs(const PagerLink& link, const PagerProfile& profile);

// Whether `id` is one of the comma-separated pieces of `list` (exact comparison).
bool IdListed(std::string_view list, std::string_view id);

// The window that tells the technician this pager may not be written; waits for a key.
void ShowNotPermitted(LinkScreens& screens);

// Read/writer mode: Answered connected / hung up, Failed after its status screen (which
// stays up) and a key.
ReaderResult ModemDial(PagerLink& link, LinkScreens& screens);
ReaderResult ModemHangUp(PagerLink& link, LinkScreens& screens);

}  // namespace korv
