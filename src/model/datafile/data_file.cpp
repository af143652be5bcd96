#include "model/datafile/data_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/flex/flex_rules.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/files.h"
#include "platform/integer_literal.h"

namespace korv {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kPagingSystemKey = "PAGING_SYSTEM";
constexpr std::string_view kModelNameKey = "MODELNAME";

// Messages.
constexpr const char* kMissingDataName = "Missing Data Name'%s'";
constexpr const char* kUnusualDataName = "Unusual Data Name'%s'";
constexpr std::string_view kLoadFileError = "Load File Error";
constexpr std::string_view kMemoryEmpty = "MEMORY EMPTY";

// Why a load stopped or skipped a line, said after "Load File Error" where there is
// room for it (headless; the box keeps its own text).
constexpr const char* kWhyNoSection = "line %d: a line before the first section";
constexpr const char* kWhyPagingSystem = "line %d: the file is for the paging system %s, not %s";
constexpr const char* kWhyModel = "line %d: the file is for the model %s, not %s";
constexpr const char* kWhyNoColon = "line %d: no ':' after the key";
constexpr const char* kWhyUnknownKey = "line %d: the model has no entry %s";
constexpr const char* kWhyTwice = "line %d: %s is given twice (first on line %d)";
constexpr const char* kWhyValue = "line %d: %s:%s is no value the entry allows";
constexpr const char* kWhyLongLine = "line %d: longer than 512 bytes";
constexpr const char* kWhyNoEnd = "the file ends before its [END] line";

constexpr uint16_t kDisplayDigitsOn = 0x10;  // FrequencyDisplayState bit

enum class Section { None, System, ModelName, Address, Capcode, Data, End, Frequency };

struct SectionHeader {
  std::string_view text;
  Section section;
};
constexpr std::array<SectionHeader, 7> kSectionHeaders{{
    {"[SYSTEM]", Section::System},
    {"[MODEL_NAME]", Section::ModelName},
    {"[ADDRESS]", Section::Address},
    {"[CAPCODE]", Section::Capcode},
    {"[DATA]", Section::Data},
    {"[END]", Section::End},
    {"[FREQUENCY]", Section::Frequency},
}};

std::string_view HeaderText(Section s) {
  for (const auto& h : kSectionHeaders)
    if (h.section == s) return h.text;
  return {};
}

// Values stored as raw bytes of the entry's length.
bool IsRawType(uint16_t type) { return type == kTypeNByte || type == kTypeNByteNull || type == kType4Bit; }

// Address-list entries whose flag word says whether they hold a value (10) or not (0).
bool IsAddressField(uint16_t type) {
  switch (type) {
    case kTypeAddress: case kTypeAddressMa: case kTypeCapcode: case kTypeFrame: case kTypePhase:
    case kTypeType: case kTypeTone: case kTypeGrpF: case kTypeBsc:
      return true;
    default:
      return false;
  }
}

// A value as a reason shows it: printable characters only, the unfilled tail left off.
std::string Shown(std::string_view text) {
  std::string s;
  for (char c : text.substr(0, text.find('\xFF'))) s.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return s.size() > 40 ? s.substr(0, 40) + "..." : s;
}

bool WholeNumber(std::string_view text, long& v) {
  size_t used = 0;
  return ParseIntegerLiteral(text, v, &used) && used == text.size();
}

// Fixed data takes only the value it holds: the same bytes, number or text.
bool SameValue(const FunctionEntry& e, std::string_view text) {
  if (IsRawType(e.type)) return RawValueBytes(text, e.valueLength) == RawValueBytes(e.value, e.valueLength);
  long a = 0, b = 0;
  if ((e.type == kTypeNBit || e.type == kType1Byte) && WholeNumber(text, a) && WholeNumber(e.value, b)) return a == b;
  return text == e.value;
}

// Whether an entry may take a line's text: the address list's fields what their lines
// carry, fixed data only its own value, an entry with choices a value they allow.
bool ValueAllowed(const FunctionEntry& e, std::string_view text, bool fixed) {
  long v = 0;
  switch (e.type) {
    case kTypeAddress: case kTypeAddressMa: case kTypeCapcode:
      // N (not set), or the address's digits (hexadecimal in some ERMES forms).
      return (!text.empty() && text[0] == 'N') ||
             (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
    case kTypeFrame: case kTypePhase: case kTypeType: case kTypeTone: case kTypeGrpF: case kTypeBsc:
      return (!text.empty() && text[0] == 'N') || (WholeNumber(text, v) && v >= 0 && v <= 0xFFFF);  // a table slot
    case kTypeAddDis: case kTypeCapDis:
      return text == "0" || text == "1";
    case kTypeGroup:
      return true;  // its choices name addresses, not values
    default:
      break;
  }
  if (fixed) return SameValue(e, text);
  if (e.choices.empty()) return true;
  FunctionEntry probe = e;
  probe.value = IsRawType(e.type) ? RawValueBytes(text, e.valueLength) : std::string(text);
  // NBYTE-NULL also takes no text at all (its NULL cell).
  if (e.type == kTypeNByteNull && std::all_of(probe.value.begin(), probe.value.end(), [](char c) { return c == '\xFF'; }))
    return true;
  return ValueInChoices(probe);
}

// Running counters of the FLEX and display tables, one set per save or load.
struct Counters {
  size_t frame = 0, phase = 0, typeTone = 0, grpF = 0, bsc = 0, display = 0, freqDis = 0;
};

// A FLEX table slot, or null past its end (the map holds no more entries than slots).
template <typename Table>
uint16_t* Slot(Table& table, size_t& k) {
  size_t i = k++;
  return i < table.size() ? &table[i] : nullptr;
}
template <typename Table>
uint16_t SlotValue(const Table& table, size_t& k) {
  size_t i = k++;
  return i < table.size() ? table[i] : uint16_t{0};
}

// ---- writing --------------------------------------------------------------------

class Writer {
 public:
  void Line(std::string_view plain) { lines_.emplace_back(plain); }
  std::vector<std::string>& Lines() { return lines_; }

 private:
  std::vector<std::string> lines_;
};

std::string AddressLineText(const DataFileModel& m, const FunctionEntry& e, Counters& k) {
  const RomMap& map = m.map;
  const FlexTables* t = m.flex;
  auto flex = [&](auto member, size_t& counter) -> std::string {
    if (!t) { ++counter; return "0"; }
    return std::to_string(SlotValue(t->*member, counter));
  };
  switch (e.type) {
    case kTypeAddress:
    case kTypeAddressMa:
    case kTypeCapcode:
      return e.flags == kEntryAddressSet ? e.value : "N";
    case kTypeFrame:
      if (map.CapcodeE) return flex(&FlexTables::FRAME, k.frame);
      return std::to_string(t ? t->frame : 0);
    case kTypePhase: return flex(&FlexTables::PHASE, k.phase);
    case kTypeType: return flex(&FlexTables::TYPE, k.typeTone);
    case kTypeTone: return flex(&FlexTables::TONE, k.typeTone);
    case kTypeGrpF: return flex(&FlexTables::GRP_F, k.grpF);
    case kTypeBsc: return flex(&FlexTables::BSC, k.bsc);
    case kTypeAddDis:
    case kTypeCapDis:  // one counter over both, as the decoder and the load count them
      return SlotValue(map.AddressDisplayFlag, k.display) ? "1" : "0";
    default:
      return e.value;
  }
}

}  // namespace

std::optional<std::vector<std::string>> DataFileLines(const DataFileModel& m, MessageSink& sink) {
  const RomMap& map = m.map;
  Writer w;
  Counters k;
  w.Line(HeaderText(Section::System));
  w.Line(FormatText("PAGING_SYSTEM :%s", map.pagingSystem.c_str()));
  w.Line(HeaderText(Section::ModelName));
  w.Line("MODELNAME :" + std::string(m.modelName));

  if (const ProtocolTraits& traits = TraitsOf(map); traits.Known())
    w.Line(HeaderText(traits.capcodes ? Section::Capcode : Section::Address));
  for (const FunctionEntry& e : map.sections[kSlotAddress].entries) w.Line(e.key + ":" + AddressLineText(m, e, k));

  w.Line(HeaderText(Section::Data));
  for (int slot = kSlotFirstMenu; slot <= kSlotLastMenu; ++slot) {
    const FunctionSection& s = map.sections[static_cast<size_t>(slot)];
    if (s.kind != kSlotKindListed) continue;
    for (const FunctionEntry& e : s.entries) {
      if (!(e.flags & (kEntryValueText | kEntryValueNumber)) && e.type != kTypeNByteNull && e.type != kType4Bit) {
        sink.Message(kMsgOk, FormatText(kMissingDataName, e.key.c_str()));
        return std::nullopt;
      }
      if (e.valueSize == 0 && e.type != kTypeNByteNull) {
        sink.Message(kMsgOk, FormatText(kUnusualDataName, e.key.c_str()));
        return std::nullopt;
      }
      if (IsRawType(e.type)) w.Line(e.key + ":" + RawValueBytes(e.value, e.valueLength));
      else w.Line(e.key + ":" + e.value);
    }
  }

  w.Line(HeaderText(Section::Frequency));
  for (const FunctionEntry& e : map.sections[kSlotFrequency].entries) {
    if (e.type == kTypeFreqDis) {
      // Whether the display digits are on; the digits themselves follow the frequency.
      w.Line(e.key + ((SlotValue(map.FrequencyDisplayState, k.freqDis) & kDisplayDigitsOn) ? ":1" : ":0"));
    } else {
      w.Line(e.key + ":" + (e.value.empty() ? std::string("N") : e.value));
    }
  }
  w.Line(HeaderText(Section::End));
  return std::move(w.Lines());
}

namespace {

// The data file's bytes, or nullopt after the message of an entry without a value.
std::optional<std::string> BuildDataFile(const DataFileModel& m, MessageSink& sink) {
  std::optional<std::vector<std::string>> lines = DataFileLines(m, sink);
  if (!lines) return std::nullopt;
  std::string out;
  for (std::string& line : *lines) {
    ScrambleLine(line);
    out += line;
    out += kCrLf;
  }
  return out;
}

// ---- reading --------------------------------------------------------------------

class Loader {
 public:
  Loader(DataFileModel& m, std::string_view bytes, MessageSink& sink) : m_(m), map_(m.map), bytes_(bytes), sink_(sink) {}

  // Reads the whole file. 1 only when it reached its "[END]" line with no stopping
  // error; the caller undoes what the lines changed otherwise.
  int Run() {
    while (pos_ < bytes_.size()) {
      ++lineNumber_;
      size_t eol = bytes_.find(kCrLf, pos_);
      if (eol == std::string_view::npos && bytes_.size() - pos_ < kDataFileLineLimit) {
        // No CR LF: not a line, but an end mark whose line end an editor dropped still
        // ends the file.
        sawEnd_ = sawEnd_ || Plain(bytes_.substr(pos_)) == HeaderText(Section::End);
        break;
      }
      if (eol == std::string_view::npos || eol + kCrLf.size() - pos_ > kDataFileLineLimit) {
        // Beyond the line buffer: refused as a whole.
        if (!Error(kMsgIgnore, Why(kWhyLongLine))) return 0;
        pos_ = eol == std::string_view::npos ? bytes_.size() : eol + kCrLf.size();
        continue;
      }
      std::string line = Plain(bytes_.substr(pos_, eol - pos_));
      size_t next = eol + kCrLf.size();
      if (!Line(line, next)) return 0;
      pos_ = next;
    }
    // An empty or cut-off file: what it held may be only part of a pager's settings.
    if (!sawEnd_) {
      Error(kMsgOk, kWhyNoEnd);
      return 0;
    }
    return 1;
  }

 private:
  static std::string Plain(std::string_view stored) {
    std::string s(stored);
    UnscrambleLine(s);
    return s;
  }

  // "Load File Error" with its reason: false when the load stops (O.K.), true to skip
  // the line (IGNORE).
  bool Error(MessageKind kind, const std::string& reason) {
    return sink_.MessageWithReason(kind, kLoadFileError, reason) == MessageAnswer::Second && kind != kMsgOk;
  }
  // A reason of the current line: its number, then the format's further arguments.
  template <typename... More>
  std::string Why(const char* format, More... more) const {
    return FormatText(format, lineNumber_, more...);
  }

  // After its first colon; nullopt without one.
  static std::optional<std::string_view> AfterColon(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return line.substr(colon + 1);
  }

  // One line without its CR LF. `next` may move on when a raw value holds CR LF bytes.
  bool Line(std::string& line, size_t& next) {
    if (!line.empty() && line[0] == '[') {
      for (const auto& h : kSectionHeaders)
        if (line == h.text) section_ = h.section;
      sawEnd_ = sawEnd_ || section_ == Section::End;
      return true;
    }
    switch (section_) {
      case Section::None:
        return Error(kMsgOk, Why(kWhyNoSection));
      case Section::System:
        if (line.starts_with(kPagingSystemKey)) {
          auto text = AfterColon(line);
          if (!text || *text != map_.pagingSystem)
            return Error(kMsgOk, Why(kWhyPagingSystem, Shown(text.value_or("")).c_str(), map_.pagingSystem.c_str()));
        }
        return true;
      case Section::ModelName:
        if (line.starts_with(kModelNameKey)) {
          auto text = AfterColon(line);
          if (!text || !SameModelName(*text, m_.modelName))
            return Error(kMsgOk, Why(kWhyModel, Shown(text.value_or("")).c_str(), std::string(m_.modelName).c_str()));
        }
        return true;
      case Section::End:
        return true;
      case Section::Address:
      case Section::Capcode:
      case Section::Data:
        return EntryLine(line, next);
      case Section::Frequency:
        return FrequencyLine(line);
    }
    return true;
  }

  FunctionEntry* FindKey(std::string_view key) {
    for (int slot = kSlotAddress; slot <= kSlotLastMenu; ++slot) {
      FunctionSection& s = map_.sections[static_cast<size_t>(slot)];
      if (s.kind != kSlotKindListed) continue;
      for (FunctionEntry& e : s.entries)
        if (e.key == key) return &e;
    }
    return nullptr;
  }

  // A key met once more stops the load: which of its lines was meant is not known.
  bool FirstTime(const FunctionEntry& e) {
    const auto [at, first] = givenAt_.emplace(&e, lineNumber_);
    if (first) return true;
    return Error(kMsgOk, Why(kWhyTwice, e.key.c_str(), at->second));
  }

  bool EntryLine(std::string& line, size_t& next) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return Error(kMsgIgnore, Why(kWhyNoColon));
    const std::string key = line.substr(0, colon);
    FunctionEntry* e = FindKey(key);
    if (!e) return Error(kMsgIgnore, Why(kWhyUnknownKey, Shown(key).c_str()));
    if (!FirstTime(*e)) return false;
    std::string text = line.substr(colon + 1);
    if (IsRawType(e->type)) {
      // Exactly length raw bytes follow the colon, even when they hold CR LF.
      size_t start = pos_ + colon + 1, end = start + e->valueLength;
      if (text.size() < e->valueLength && end + kCrLf.size() <= bytes_.size() &&
          end + kCrLf.size() - pos_ <= kDataFileLineLimit && bytes_.substr(end, kCrLf.size()) == kCrLf) {
        text = Plain(bytes_.substr(start, e->valueLength));
        next = end + kCrLf.size();
      }
    }
    switch (SetEntry(*e, text)) {
      case SetResult::Set: return true;
      case SetResult::NotAllowed: return Error(kMsgOk, Why(kWhyValue, e->key.c_str(), Shown(text).c_str()));
      case SetResult::NoMemory: return Error(kMsgIgnore, Why(kWhyUnknownKey, e->key.c_str()));
    }
    return true;
  }

  bool FrequencyLine(const std::string& line) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return Error(kMsgIgnore, Why(kWhyNoColon));
    std::string_view key = std::string_view(line).substr(0, colon);
    std::string_view text = std::string_view(line).substr(colon + 1);
    FunctionEntry* found = nullptr;
    for (FunctionEntry& e : map_.sections[kSlotFrequency].entries)
      if (e.key == key) { found = &e; break; }
    if (!found) return Error(kMsgIgnore, Why(kWhyUnknownKey, Shown(key).c_str()));
    if (!FirstTime(*found)) return false;
    // A display line takes its slot even when empty, so the later ones keep theirs.
    uint16_t* state = found->type == kTypeFreqDis ? Slot(map_.FrequencyDisplayState, k_.freqDis) : nullptr;
    if (text.empty()) return true;
    if (found->type == kTypeFreqDis) {
      if (text[0] == '1') {
        if (state) *state |= kDisplayDigitsOn;
      } else {
        if (state) *state &= static_cast<uint16_t>(~kDisplayDigitsOn);
        found->value = "N";
      }
    } else {
      found->value = std::string(text);
    }
    return true;
  }

  enum class SetResult { Set, NotAllowed, NoMemory };
  // NoMemory: the entry cannot take a value (it then counts as not found).
  SetResult SetEntry(FunctionEntry& e, const std::string& text) {
    // A low type code without choices is fixed data and keeps its value; address-list
    // entries have low codes and never choices, yet carry what the file holds.
    const bool addressList = e.type == kTypeAddress || e.type == kTypeAddressMa || e.type == kTypeAddDis;
    const bool fixed = e.type <= kType4Bit && e.choices.empty() && !addressList;
    if (!ValueAllowed(e, text, fixed)) return SetResult::NotAllowed;
    if (fixed) return SetResult::Set;
    if (e.valueSize == 0) {
      uint32_t size = IsRawType(e.type) && e.type != kType4Bit ? PoolStringSize(e.valueLength)
                                                               : PoolStringSize(text.size());
      if (!PoolAlloc(map_.pool, size)) {
        sink_.Message(kMsgOk, kMemoryEmpty);
        return SetResult::NoMemory;
      }
      e.valueSize = static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFF));
    }
    FlexTables* t = m_.flex;
    auto flex = [&](auto member, size_t& counter) {
      uint16_t* slot = t ? Slot(t->*member, counter) : (++counter, nullptr);
      if (slot) *slot = static_cast<uint16_t>(ReadIntegerLiteral(text));
    };
    switch (e.type) {
      case kTypeNByte:
      case kTypeNByteNull:
      case kType4Bit: {
        e.value = RawValueBytes(text, e.valueLength);
        bool empty = text.size() >= e.valueLength &&
                     std::all_of(text.begin(), text.begin() + e.valueLength, [](char c) { return c == '\xFF'; });
        if (empty) e.flags |= kEntryValueEmptied;
        else e.flags &= static_cast<uint16_t>(~(kEntryValueNumber | kEntryValueEmptied));
        break;
      }
      case kTypeAddDis:
      case kTypeCapDis:
        // Only the display switch travels; the entry's text stays as it is.
        if (uint16_t* flag = Slot(map_.AddressDisplayFlag, k_.display)) *flag = static_cast<uint16_t>(ReadIntegerLiteral(text));
        break;
      case kTypeFrame:
        if (map_.CapcodeE) flex(&FlexTables::FRAME, k_.frame);
        else if (t) t->frame = static_cast<uint16_t>(ReadIntegerLiteral(text));
        break;
      case kTypePhase: flex(&FlexTables::PHASE, k_.phase); break;
      case kTypeType: flex(&FlexTables::TYPE, k_.typeTone); break;
      case kTypeTone: flex(&FlexTables::TONE, k_.typeTone); break;
      case kTypeBsc: flex(&FlexTables::BSC, k_.bsc); break;
      case kTypeGrpF: flex(&FlexTables::GRP_F, k_.grpF); break;
      default:
        e.value = text;
        break;
    }
    if (IsAddressField(e.type)) e.flags = (!text.empty() && text[0] == 'N') ? kEntryAddressUnset : kEntryAddressSet;
    else if (e.flags != kEntryFixedData) e.flags |= kEntryValueNumber;
    return SetResult::Set;
  }

  DataFileModel& m_;
  RomMap& map_;
  std::string_view bytes_;
  MessageSink& sink_;
  size_t pos_ = 0;
  Section section_ = Section::None;
  bool sawEnd_ = false;
  Counters k_;
  int lineNumber_ = 0;
  std::unordered_map<const FunctionEntry*, int> givenAt_;  // entry -> the line that gave it
};

// Everything a load may change, taken before it starts and put back when it stops.
class LoadUndo {
 public:
  explicit LoadUndo(const DataFileModel& m)
      : sections_(m.map.sections),
        frequencyDisplay_(m.map.FrequencyDisplayState),
        addressDisplay_(m.map.AddressDisplayFlag),
        pool_(m.map.pool) {
    if (m.flex) flex_ = *m.flex;
  }
  void Restore(DataFileModel& m) const {
    // Entry by entry: the lists keep their storage, so references into them stay good.
    for (size_t s = 0; s < sections_.size(); ++s) {
      auto& entries = m.map.sections[s].entries;
      for (size_t i = 0; i < entries.size() && i < sections_[s].entries.size(); ++i) entries[i] = sections_[s].entries[i];
    }
    m.map.FrequencyDisplayState = frequencyDisplay_;
    m.map.AddressDisplayFlag = addressDisplay_;
    m.map.pool = pool_;
    if (m.flex && flex_) *m.flex = *flex_;
  }

 private:
  std::array<FunctionSection, kSectionSlots> sections_;
  std::vector<uint16_t> frequencyDisplay_;
  std::array<uint16_t, kDisplaySlots> addressDisplay_;
  ModelPool pool_;
  std::optional<FlexTables> flex_;
};

// With [CAPCODE_E] the data file keeps each slot's BSC; the groups' values travel in
// the slots and come back from them after a load.
bool CapcodeEGroups(const DataFileModel& model) {
  return model.flex != nullptr && TraitsOf(model.map).capcodes && model.map.CapcodeE;
}

}  // namespace

void TakeGroupBscFromSlots(const RomMap& map, FlexTables& flex) {
  const std::vector<EntryRef> slots = FlexSlots(map);
  for (size_t i = 0; i < slots.size() && i < flex.BSC.size(); ++i)
    if (FlexSlotSet(map, slots[i]) && flex.GRP_F[i] < flex.groupBSC.size()) flex.groupBSC[flex.GRP_F[i]] = flex.BSC[i];
}

DataFileResult LoadDataFileBytes(DataFileModel& model, std::string_view bytes, MessageSink& sink) {
  const LoadUndo undo(model);
  if (Loader(model, bytes, sink).Run() != 1) {
    undo.Restore(model);
    return DataFileResult::Stopped;
  }
  sink.Message(kMsgOk, kTextSuccessful);
  return DataFileResult::Done;
}

DataFileResult LoadDataFile(DataFileModel& model, const std::string& path, MessageSink& sink, std::string* reason) {
  std::string error;
  std::optional<std::string> bytes = ReadWholeFile(path, &error);
  if (!bytes) {
    if (reason) *reason = ReasonWithoutPath(error, path);
    return DataFileResult::CannotOpen;
  }
  return LoadDataFileBytes(model, *bytes, sink);
}

DataFileResult LoadSettingsFile(DataFileModel& model, const std::string& path, MessageSink& sink,
                                std::string* reason) {
  const DataFileResult r = LoadDataFile(model, path, sink, reason);
  if (r == DataFileResult::Done && CapcodeEGroups(model)) TakeGroupBscFromSlots(model.map, *model.flex);
  return r;
}

void GroupBscIntoSlots(const DataFileModel& model) {
  if (CapcodeEGroups(model)) PropagateGroupBsc(model.map, *model.flex);
}

DataFileResult SaveDataFile(const DataFileModel& model, const std::string& path, MessageSink& sink,
                            std::string* reason) {
  std::optional<std::string> data = BuildDataFile(model, sink);
  if (!data) return DataFileResult::Stopped;
  std::string error;
  if (!WriteFileAtomic(path, *data, &error)) {
    if (reason) *reason = ReasonWithoutPath(error, path);
    return DataFileResult::CannotOpen;
  }
  sink.Message(kMsgOk, kTextSuccessful);
  return DataFileResult::Done;
}

}  // namespace korv
