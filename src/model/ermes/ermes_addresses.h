#pragma once
// ERMES address rules: value parsing in the model's form, address ranges, the
// batch check and the address words in the image. Model logic only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/image/encode_result.h"
#include "model/image/image.h"
#include "model/rommap/reader.h"  // ErmesDecimalValues, ParseErmesText
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

inline constexpr long kErmesAddressMax = 0x3FFFFF;

// Batch of each address slot; slot 0 is also the BATCH value.
inline constexpr int kErmesSlots = 12;
struct ErmesBatchState {
  std::array<uint16_t, kErmesSlots> BatchTable{};
  uint16_t SlotValid = 0;  // bit k: slot k holds an address that passed the batch rule
};

long ParseErmesValue(const RomMap& map, std::string_view text);
// v as a value text in the map's radix: decimal, or lower-case hexadecimal, no leading zeros.
std::string ErmesValueText(const RomMap& map, long v);
// The value of an address entry (ADDRESSMA: without its last character).
long ErmesEntryValue(const RomMap& map, const FunctionEntry& entry);

struct ErmesRange {
  long lo = 0;
  long hi = kErmesAddressMax;
  bool given = false;  // the entry has a range choice
};
ErmesRange ErmesAddressRange(const RomMap& map, const FunctionEntry& entry);

// How the model's address form (ErmesAddressForm) shows and takes an address.
struct ErmesForm {
  uint16_t form;           // 0 STD, 1 TOKYO, 2 STD decimal, 4 TOKYO decimal
  bool decimal;            // shown and typed in decimal
  long scale;              // shown value = address x scale (TOKYO: 4)
  int digits;              // field width of the editor
  const char* listFormat;  // the list's Address column
  const char* prompt;      // the editor's range prompt, with lo and hi
};
// The form in force for the map (an unknown form number is shown as STD).
const ErmesForm& ErmesFormOf(const RomMap& map);

// The batch of each of the first 12 slots from its value text, as it stands (the list
// recomputes them at every drawing).
void ErmesBatchesFromValues(const RomMap& map, ErmesBatchState& batch);

// What the editor makes of the text typed for `slot`, before anything is stored.
enum class ErmesTyped {
  Accepted,       // *address holds the address (shown value / scale)
  OutOfRange,     // outside the shown range, or not a multiple of 4 in a TOKYO form: "Input ID Error !!"
  BatchMismatch,  // multi-address model, another batch than the first valid slot: "Batch No. is Mismatch !!"
  SecondBatch,    // the second address of a two-address model in another batch: "Input ID Error !!"
};
// The typed text read in the form's radix (the whole text must be a number) and held
// against the entry's range in the shown scale and the batch rules. Sets the slot's
// batch (and, accepted in a multi-address model, its valid bit) as the editor does.
ErmesTyped CheckErmesTyped(const RomMap& map, const FunctionEntry& entry, ErmesBatchState& batch, int slot,
                           std::string_view text, long* address);
// Stores an accepted address in `slots`[slot]'s value text (an ADDRESSMA entry keeps its
// letter) and flags. The second-batch rule of a two-address model: a changed basic
// address (slot 0, `old` its value before) takes the second address into its batch.
// True when the second address was moved ("2nd_Batch was changed,").
bool StoreErmesAddress(RomMap& map, ErmesBatchState& batch, const std::vector<EntryRef>& slots, int slot, long v,
                       long old);
// The Address cell of an ERMES list row: a set address inside its range in the
// model's form (the shown value in "%07lx" or "%08ld"), else empty ("No Function").
std::string ErmesAddressCell(const RomMap& map, const FunctionEntry& entry);

// Start-up and Default check (multi-address models only): Passed (0), or Failed (1)
// after "No %d Address Over Flow !" or "Batch No. is Mismatch !!".
MapCheck CheckErmesAddresses(RomMap& map, ErmesBatchState& batch, MessageSink& sink);

// Address words and the BATCH field into the image.
EncodeResult EncodeErmesAddresses(RomMap& map, RomImage& image, const ErmesBatchState& batch, MessageSink& sink);

}  // namespace korv
