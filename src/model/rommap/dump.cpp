// Text listing of a RomMap.
#include "model/rommap/dump.h"

#include "model/rommap/entry_values.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"

namespace korv {
namespace {

std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') out += FormatText("\\x%02X", c);
    else out.push_back(ch);
  }
  out.push_back('"');
  return out;
}

std::string RefText(EntryRef r) { return r.valid() ? FormatText("%d:%d", r.slot, r.index) : "-"; }

std::string Area(const char* name, AreaBounds a) { return FormatText("%s=0x%03X,0x%03X", name, a.first, a.last); }

const char* ProtocolName(uint16_t p) { return TraitsOf(p).name; }

std::string TypeName(uint16_t type) {
  std::string_view k = ItemTypeKeyword(type);
  return FormatText("%s(%u)", k.empty() ? "0" : std::string(k).c_str(), type);
}

}  // namespace

std::string DumpRomMap(const RomMap& map, bool choiceLabels) {
  std::string out;
  auto line = [&](const std::string& s) {
    out += s;
    out.push_back('\n');
  };
  line("[SYSTEM]");
  line(FormatText("paging_system=%s protocol=%s variant2=%d flex3=%d", Quoted(map.pagingSystem).c_str(),
                  ProtocolName(map.protocol), map.Variant2, map.Flex3));
  line(FormatText("file_version=%s file_type=%s", Quoted(map.fileVersion).c_str(), Quoted(map.fileType).c_str()));
  line("[MODEL_NAME]");
  for (size_t i = 0; i < map.models.size(); ++i)
    line(FormatText("model %zu name=%s code=%s", i, Quoted(map.models[i].name).c_str(),
                    Quoted(map.models[i].code).c_str()));
  line("[PROTOCOL]");
  line(FormatText("bit_rate=%u parity=%u data_bits=%u stop_bits=%u", map.line.bitRate, map.line.parity,
                  map.line.dataBits, map.line.stopBits));
  line("[ROM_AREA]");
  line(Area("rom_area", map.romArea) + FormatText(" blank_fill=%u", map.blankFill));
  line(Area("function_area", map.functionArea) + FormatText(" flag=%u", map.functionAreaFlag));
  line(Area("user_area", map.userArea) + FormatText(" flag=%u", map.userAreaFlag));
  line(Area("system_area", map.systemArea));
  line(Area("preform_area", map.preformArea) + FormatText(" flag=%u", map.preformAreaFlag));
  line(FormatText("[ROM_MAP] items=%zu", map.items.size()));
  for (size_t i = 0; i < map.items.size(); ++i) {
    const RomMapItem& it = map.items[i];
    if (it.kind == kItemBit)
      line(FormatText("item %zu %s bit 0x%03X.%u", i, Quoted(it.name).c_str(), it.address, it.bit));
    else
      line(FormatText("item %zu %s byte 0x%03X count %u", i, Quoted(it.name).c_str(), it.address, it.count));
  }
  line("[FLAGS]");
  line(FormatText("LongCapcodes=%d CapcodeE=%d ErmesAddressHD=%d ErmesAddressForm=%u DisplayCodes=%d", map.LongCapcodes,
                  map.CapcodeE, map.ErmesAddressHD, map.ErmesAddressForm, map.DisplayCodes));
  line(FormatText("editMenuCount=%u PasswordMenu=%u ModelPasswordState=%u ModelPassword=%s", map.editMenuCount,
                  map.PasswordMenu, map.ModelPasswordState, map.ModelPasswordState & 1 ? "(set)" : "-"));
  line(FormatText("FrequencyDisplay=%d FlexCounters=%d frequencyCount=%u FrequencyRefCount=%u FrequencyBitEntry=%s",
                  map.FrequencyDisplay, map.FlexCounters, map.frequencyCount, map.FrequencyRefCount,
                  RefText(map.FrequencyBitEntry).c_str()));
  std::string states;
  for (uint16_t s : map.FrequencyDisplayState) states += FormatText(" 0x%02X", s);
  line(FormatText("FrequencyDisplayState=%s", states.empty() ? "-" : states.c_str() + 1));
  for (int slot = 0; slot < kSectionSlots; ++slot) {
    const FunctionSection& s = map.sections[static_cast<size_t>(slot)];
    if (s.kind == kSlotKindEmpty && s.entries.empty() && s.title.empty()) continue;
    line(FormatText("[SLOT %d] kind=%u title=%s entries=%zu", slot, s.kind, Quoted(s.title).c_str(), s.entries.size()));
    for (size_t i = 0; i < s.entries.size(); ++i) {
      const FunctionEntry& e = s.entries[i];
      // The map's own password appears in the [PASSWORD] list; it is masked there.
      auto shown = [&](const std::string& v) {
        bool secret = (map.ModelPasswordState & 1) && s.kind == kSlotKindPassword &&
                      v.find(map.ModelPassword) != std::string::npos;
        return secret ? std::string("(hidden)") : Quoted(v);
      };
      std::string refs, items;
      for (const std::string& r : e.references) {
        if (!refs.empty()) refs.push_back(',');
        refs += r;
      }
      for (size_t k = 0; k < e.references.size() || (k == 0 && e.items[0] >= 0); ++k)
        items += FormatText("%s%d", k ? "," : "", e.items[k]);
      line(FormatText("entry %zu key=%s type=%s flags=0x%04X size=%u length=%u section=%u", i, Quoted(e.key).c_str(),
                      TypeName(e.type).c_str(), e.flags, e.valueSize, e.valueLength, e.sectionCode));
      line(FormatText("  display=%s refs=[%s] items=[%s] resolved=%u", Quoted(e.display).c_str(), refs.c_str(),
                      items.c_str(), e.resolvedCount));
      const DataChoice* choice = choiceLabels && s.kind != kSlotKindPassword ? MatchingChoice(e) : nullptr;
      line(FormatText("  value=%s%s", shown(e.value).c_str(),
                      choice ? (" label=" + Quoted(choice->label)).c_str() : ""));
      for (size_t c = 0; c < e.choices.size(); ++c)
        line(FormatText("  choice %zu kind=%u label=%s value=%s", c, e.choices[c].kind,
                        Quoted(e.choices[c].label).c_str(), shown(e.choices[c].value).c_str()));
    }
  }
  line(FormatText("[ADDRESS_DISPLAY] slots=%u", map.addressDisplayCount));
  for (int j = 0; j < map.addressDisplayCount; ++j) {
    const AddressDisplaySlot& d = map.addressDisplay[static_cast<size_t>(j)];
    line(FormatText("display %d entry=%s address=%s offset=0x%03X position=%u flag=%u", j, RefText(d.display).c_str(),
                    RefText(d.address).c_str(), d.imageOffset, d.addressPosition, map.AddressDisplayFlag[static_cast<size_t>(j)]));
  }
  line(FormatText("[FREQUENCY_SLOTS] slots=%zu", map.frequencySlots.size()));
  for (size_t i = 0; i < map.frequencySlots.size(); ++i) {
    const FrequencySlot& f = map.frequencySlots[i];
    line(FormatText("slot %zu frequency=%s N=%s A=%s R=%s display=%s F=%.4Lf range=%d", i, RefText(f.frequency).c_str(),
                    RefText(f.mainCounter).c_str(), RefText(f.swallowCounter).c_str(),
                    RefText(f.referenceCounter).c_str(), RefText(f.display).c_str(), f.F, f.selectedRange));
  }
  line(FormatText("[AREAS] AreaMode=%d areas=%zu addresses=%u", map.AreaMode, map.AreaTable.size(), map.areaAddressCount));
  for (size_t i = 0; i < map.AreaTable.size(); ++i) {
    const AreaRecord& a = map.AreaTable[i];
    std::string addrs;
    for (EntryRef r : a.addresses) {
      if (!addrs.empty()) addrs.push_back(',');
      addrs += RefText(r);
    }
    line(FormatText("area %zu name=%s fixed=%s frequency=%d baud=%s addresses=[%s]", i, RefText(a.name).c_str(),
                    Quoted(a.fixedName).c_str(), a.frequencyIndex, RefText(a.baud).c_str(), addrs.c_str()));
  }
  line(FormatText("[POOL] used=%u limit=%u", map.pool.used, kPoolLimit));
  return out;
}

std::string RomMapSummary(const RomMap& map) {
  std::string slots;
  for (int slot = 0; slot < kSectionSlots; ++slot) {
    size_t n = map.sections[static_cast<size_t>(slot)].entries.size();
    if (n) slots += FormatText("%s%d:%zu", slots.empty() ? "" : ",", slot, n);
  }
  return FormatText("protocol=%s models=%zu items=%zu entries=%s pool=%u/%u", ProtocolName(map.protocol),
                    map.models.size(), map.items.size(), slots.empty() ? "-" : slots.c_str(), map.pool.used, kPoolSize);
}

}  // namespace korv
