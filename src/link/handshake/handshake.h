#pragma once
// Connecting a pager: the connection loop, the handshake (identification, model
// selection) and, in read/writer mode, dialling and hanging up the ID-ROM read/writer.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/handshake/connection.h"
#include "link/line/link.h"
#include "link/line/link_screens.h"

namespace korv {

struct RomMap;

// The profile of the loaded map for the chosen model code.
PagerProfile ProfileFromMap(const RomMap& map, uint8_t modelCode);
// The same for the model the map names `modelName` (code 0 when it names none).
PagerProfile ProfileOfModel(const RomMap& map, std::string_view modelName);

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
