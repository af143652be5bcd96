#pragma once
// FLEX capcode rules over the model: the per-slot tables, phase and frame
// derivation, long pairs, TYPE renumbering, group BSC propagation, the capcode
// words and fields in the image, and the start-up check of the defaults.
// Model logic only: messages go through the sink, nothing here draws.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/flex/flex_capcode.h"
#include "model/image/encode_result.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;
struct RomImage;

inline constexpr int kFlexSlotsMax = 16;
inline constexpr int kFlexWordsMax = 32;
inline constexpr int kFlexGroups = 3;  // 1st, 2nd, Multi

struct FlexTables {
  std::array<uint16_t, kFlexSlotsMax> TYPE{};   // 0 short; else the long pair number
  std::array<uint16_t, kFlexSlotsMax> PHASE{};  // 0 none, 1..4 A..D, 6 any, 7 all
  std::array<uint16_t, kFlexSlotsMax> FRAME{};  // per slot (CapcodeE models)
  uint16_t frame = 0;                           // single frame; last frame derivation
  std::array<uint16_t, kFlexSlotsMax> GRP_F{};  // 0 1st, 1 2nd, 2 Multi
  std::array<uint16_t, kFlexSlotsMax> BSC{};
  std::array<uint16_t, kFlexGroups> groupBSC{};
  std::array<uint16_t, kFlexSlotsMax> TONE{};
  std::array<uint32_t, kFlexWordsMax> words{};  // two per slot with LongCapcodes
  std::array<char, kFlexSlotsMax> CapcodeLetter{};  // typed before the capcode, 0 none
};

// 16 with CapcodeE, else 4.
int FlexSlotCount(const RomMap& map);
// 32 with CapcodeE, 8 with LongCapcodes, else 4.
int FlexWordCount(const RomMap& map);
// The CAPCODE entries of the address list in order, at most FlexSlotCount.
std::vector<EntryRef> FlexSlots(const RomMap& map);

// A slot's capcode: set when its entry holds flags 10; v read as "%ld".
bool FlexSlotSet(const RomMap& map, EntryRef slot);
// What the type check takes as a capcode: a value text in an entry that was not
// cleared (flags 0). The map's defaults arrive with their DEFAULT flags, not 10.
bool FlexSlotHasText(const RomMap& map, EntryRef slot);
int64_t FlexSlotValue(const RomMap& map, EntryRef slot);

// Phase derivation for slot i after its capcode changed: 0 after clearing, else 1
// short, 2 long.
int DerivePhase(RomMap& map, FlexTables& t, int i);
// Frame of the first set slot in [a, b) into t.frame (kept when none is set);
// returns t.frame.
int DeriveFrame(const RomMap& map, FlexTables& t, int a, int b);

enum class [[nodiscard]] FlexTypeResult {
  NotCapcode,     // 0
  Short,          // 1
  Long,           // 2
  PairDissolved,  // 3
};
// Type check for slot i after its capcode changed; the long-in-last-slot notice goes
// to the sink.
FlexTypeResult CheckFlexType(RomMap& map, FlexTables& t, int i, MessageSink& sink);

// The second slot of a long pair (a model without LongCapcodes): it holds no number
// of its own.
bool IsFlexPartner(const RomMap& map, const FlexTables& t, int i);

// Same-frame test (only with the -F option; without it every capcode passes).
bool SameFrameAccepted(const RomMap& map, FlexTables& t, int i, int64_t v, bool sameFrameOption);

// BSC[j] = groupBSC[GRP_F[j]] for every slot (CapcodeE models).
void PropagateGroupBsc(const RomMap& map, FlexTables& t);

// The tables derived from the capcode entries: cleared (group BSC 4 with
// CapcodeE), type check and phase derivation slot by slot (a long pair's partner is
// passed over), then the single frame from the checked capcodes. Run before the FLEX
// screen first shows the slots and by the defaults check.
void PrepareFlexTables(RomMap& map, FlexTables& t, MessageSink& sink);

// The type-pairing rule after decoding has set TYPE 1 for every long slot.
void RenumberFlexTypes(const RomMap& map, FlexTables& t);

// Address words, capcode bytes, field values and display codes into the image.
// Stopped after "ROM MAP ERROR74 !!" or "ROM MAP ERROR77".
EncodeResult EncodeFlexAddresses(RomMap& map, RomImage& image, FlexTables& t, MessageSink& sink);

// Capcode texts of the slots from the decoded address words.
void DecodeFlexAddresses(RomMap& map, FlexTables& t);

// What the address list holds beside the capcodes, taken into prepared tables when the
// FLEX screen first shows them: a PHASE text starting with '6' (any phase; a long
// pair's partner too) and, with CapcodeE, each slot's frame derived from its own
// capcode, its BSC (4 when empty) and group (Multi when empty beside a capcode), the
// groups' BSC from the slots, and group 1st for every slot without capcode.
void TakeFlexEntryValues(const RomMap& map, FlexTables& t);

// The range of a capcode entry: its first DATA choice read as "%ld,%ld", else 1 to
// 1075843072.
struct CapcodeBounds {
  int64_t lo = kFlexShortMin;
  int64_t hi = kFlexLongMax;
};
CapcodeBounds CapcodeRange(const FunctionEntry& e);
// The range as the screens use it: bounds made positive, then kept inside 1 to
// 1075843072.
CapcodeBounds ScreenCapcodeRange(const FunctionEntry& e);

// The text of a FLEX number field: a letter A-Z or a-z in front (kept in capitals), then
// the number read with "%ld" (trailing blanks allowed).
struct FlexFieldNumber {
  char letter = 0;
  long value = 0;
  bool valid = false;
};
FlexFieldNumber ReadFlexField(std::string_view text);

// The range the capcode entry of slot `slot` offers: the screen range, and no long
// capcode in the last of four slots that pair up (a model without LongCapcodes).
CapcodeBounds CapcodeEntryRange(const RomMap& map, const FunctionEntry& e, int slot);
// What the capcode entry makes of a typed number for slot `slot`: its class inside the
// entry's range, or kCapcodeInvalid when it is none or the same-frame test refuses it
// (both shown as "Input ID Error !!").
CapcodeClass CheckEnteredCapcode(const RomMap& map, FlexTables& t, const FunctionEntry& e, int slot,
                                 const FlexFieldNumber& typed, bool sameFrameOption);
// Stores an accepted capcode of class `kind` in slot `slot`: its letter, value text and
// flags 10; a long capcode in a model without LongCapcodes also takes the partner slot
// (empty value, flags 10).
void StoreFlexCapcode(RomMap& map, FlexTables& t, int slot, const FlexFieldNumber& typed, CapcodeClass kind);
// What follows every capcode edit of slot `slot`: the type check, the partner's letter
// cleared when the slot became long, the phase derivation.
void FollowCapcodeEdit(RomMap& map, FlexTables& t, int slot, MessageSink& sink);
// Texts of the capcode table's cells: type "S" or "L", phase " No", " A " .. " D ",
// "ANY", "ALL", group "1st", "2nd", "Multi".
std::string_view FlexTypeName(uint16_t type);
std::string_view FlexPhaseName(uint16_t phase);
std::string_view FlexGroupName(uint16_t group);

// What the second slot of a long pair shows in the Address column.
inline constexpr std::string_view kFlexPartnerText = "-----------";

// Whether slot i shows its capcode: set, and a short one inside the slot's range (a
// long one is always shown). The screen takes a capcode that fails away.
bool FlexCapcodeShown(const RomMap& map, const FlexTables& t, int i);

// The Address cell of slot i: "%010ld", and the letter typed before the capcode just
// in front of its first significant digit, so that every digit stays in view.
struct FlexCapcodeCell {
  std::string digits;  // "%010ld"
  char letter = 0;     // 0: none
  int letterAt = 0;    // the letter's column from the cell's start (-1 for ten digits)
  // The cell as one text: the digits with the letter over its place (before them when
  // the capcode has ten digits).
  std::string Text() const;
};
FlexCapcodeCell FlexCapcodeCellOf(const RomMap& map, const FlexTables& t, int i);

// Prepares the tables, then checks the defaults, naming the first check that failed
// (its message shown).
enum class [[nodiscard]] FlexDefaultsCheck {
  Passed,   // 0
  Capcode,  // 1: outside its range or every capcode range
  Phase,    // 2: out of range
  Frame,    // 3: out of range
};
FlexDefaultsCheck CheckFlexDefaults(RomMap& map, FlexTables& t, MessageSink& sink);

}  // namespace korv
