#pragma once
// What a data file must carry from one model to another: compares the model a file
// was saved from with the model it was loaded into and names every difference.
#include <algorithm>
#include <sstream>
#include <string>

#include "model/flex/flex_rules.h"
#include "model/rommap/rommap.h"

namespace korv::test {

inline bool IsFlexField(uint16_t type) {
  switch (type) {
    case kTypeFrame: case kTypePhase: case kTypeType: case kTypeTone: case kTypeGrpF: case kTypeBsc:
      return true;
    default:
      return false;
  }
}

// "" when the load reproduced the saved model. The load marks every entry it sets as
// chosen (flag 4); apart from that mark the flags must come back as they were.
inline std::string RoundTripDifferences(const RomMap& a, const FlexTables* fa, const RomMap& b, const FlexTables* fb) {
  std::ostringstream out;
  for (int slot = kSlotAddress; slot <= kSlotFrequency; ++slot) {
    const auto& sa = a.sections[static_cast<size_t>(slot)];
    const auto& sb = b.sections[static_cast<size_t>(slot)];
    if (sa.kind != kSlotKindListed) continue;
    if (sa.entries.size() != sb.entries.size()) {
      out << "slot " << slot << ": entry count\n";
      continue;
    }
    for (size_t i = 0; i < sa.entries.size(); ++i) {
      const FunctionEntry& x = sa.entries[i];
      const FunctionEntry& y = sb.entries[i];
      auto diff = [&](const char* what) { out << x.key << ": " << what << "\n"; };
      if (x.type == kTypeAddDis || x.type == kTypeCapDis || IsFlexField(x.type)) continue;  // tables below
      if (x.type == kTypeFreqDis) continue;  // its digits follow the frequency entry
      if (x.type == kTypeAddress || x.type == kTypeAddressMa || x.type == kTypeCapcode) {
        if (x.flags != y.flags) diff("address flags");
        if (x.flags == kEntryAddressSet && x.value != y.value) diff("address");
        continue;
      }
      if (slot == kSlotFrequency) {
        if (x.value != y.value) diff("frequency value");
        continue;
      }
      const bool raw = x.type == kTypeNByte || x.type == kTypeNByteNull || x.type == kType4Bit;
      std::string xv = raw ? x.value.substr(0, x.valueLength) : x.value;
      std::string yv = raw ? y.value.substr(0, y.valueLength) : y.value;
      if (raw) {
        xv.resize(x.valueLength, '\xFF');
        yv.resize(y.valueLength, '\xFF');
      }
      if (xv != yv) diff("value");
      const uint16_t mark = kEntryValueNumber;
      if (x.flags == kEntryFixedData || (x.type <= kType4Bit && x.choices.empty())) {
        if (y.flags != x.flags) diff("fixed flags");
      } else if ((x.flags | mark) != y.flags) {
        diff("flags");
      }
    }
  }
  for (size_t i = 0; i < a.AddressDisplayFlag.size(); ++i)
    if ((a.AddressDisplayFlag[i] != 0) != (b.AddressDisplayFlag[i] != 0)) out << "AddressDisplayFlag " << i << "\n";
  if (a.FrequencyDisplayState.size() != b.FrequencyDisplayState.size()) out << "FrequencyDisplayState size\n";
  for (size_t i = 0; i < a.FrequencyDisplayState.size() && i < b.FrequencyDisplayState.size(); ++i)
    if ((a.FrequencyDisplayState[i] & 0x10) != (b.FrequencyDisplayState[i] & 0x10)) out << "display digits " << i << "\n";
  if (fa && fb) {
    // The slots of the model's capcode entries; the rest of the tables is unused.
    const size_t n = std::min(FlexSlots(a).size(), fa->TYPE.size());
    auto table = [&](const char* name, const auto& x, const auto& y) {
      if (!std::equal(x.begin(), x.begin() + static_cast<long>(n), y.begin())) out << name << "\n";
    };
    table("TYPE", fa->TYPE, fb->TYPE);
    table("PHASE", fa->PHASE, fb->PHASE);
    table("FRAME", fa->FRAME, fb->FRAME);
    table("GRP_F", fa->GRP_F, fb->GRP_F);
    table("BSC", fa->BSC, fb->BSC);
    table("TONE", fa->TONE, fb->TONE);
    if (fa->frame != fb->frame) out << "frame\n";
  }
  return out.str();
}

}  // namespace korv::test
