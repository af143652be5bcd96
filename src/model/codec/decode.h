#pragma once
// DecodeImage: the image bytes into the value texts of all entries, with the side
// tables the address rules and screens read.
#include <array>
#include <cstdint>

#include "model/codec/image.h"
#include "model/flex/flex_rules.h"
#include "model/rommap/rommap.h"

namespace korv {

class MessageSink;

// POCSAG: the group value of each GROUP entry, in address-list order.
inline constexpr int kGroupFrameRows = 40;
struct GroupFrameRecord {
  uint16_t value = 0;
  EntryRef group;
};
struct GroupFrameTable {
  std::array<GroupFrameRecord, kGroupFrameRows> rows{};
  int count = 0;
};

// ERMES: batch of each address slot; slot 0 is also the BATCH value.
inline constexpr int kErmesSlots = 12;
struct ErmesBatchState {
  std::array<uint16_t, kErmesSlots> BatchTable{};
  uint16_t SlotValid = 0;  // bit k: slot k holds an address that passed the batch rule
};

// The side tables of one loaded model that are not part of the RomMap
// (AddressDisplayFlag and FrequencyDisplayState are kept in the RomMap).
struct CodecTables {
  FlexTables flex;
  ErmesBatchState ermes;
  GroupFrameTable groupFrames;  // rebuilt by every decoding
};

// An entry's value buffer as the map fixed it; entries without one take no text.
inline bool HasValueBuffer(const FunctionEntry& e) { return e.valueSize > 0; }

// 1 on success, 0 after a message told why decoding stopped. Does not run
// DecodeFlexAddresses; the read does that next for FLEX models.
int DecodeImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink);

// The checks a read runs on decoded values: address display, frequency display and
// frequency. 1, or 0 after a message.
int CheckDecodedValues(RomMap& map, MessageSink& sink);

// What a read runs on the received image: DecodeImage, DecodeFlexAddresses (FLEX),
// then CheckDecodedValues. 1 or 0.
int DecodeReceivedImage(RomMap& map, const RomImage& image, CodecTables& tables, MessageSink& sink);

}  // namespace korv
