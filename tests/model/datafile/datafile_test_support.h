#pragma once
// Data-file fixtures: hand-built POCSAG and FLEX models, stored lines, a sink with
// scripted answers and a scratch directory.
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/datafile/data_file.h"
#include "model/flex/flex_rules.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "platform/sink.h"
#include "tests/support/pagersim_process.h"

namespace korv::test {

// Answers message boxes in order (1 O.K., 0 the second button); O.K. once the script ends.
class ScriptedSink : public MessageSink {
 public:
  MessageAnswer Message(MessageKind kind, std::string_view text) override {
    messages.emplace_back(text);
    kinds.push_back(kind);
    if (answers.empty()) return MessageAnswer::Ok;
    int a = answers.front();
    answers.pop_front();
    return a == 1 ? MessageAnswer::Ok : MessageAnswer::Second;
  }
  MessageAnswer MessageWithReason(MessageKind kind, std::string_view text, std::string_view reason) override {
    reasons.emplace_back(reason);
    return Message(kind, text);
  }
  void BeginWait(std::string_view) override {}
  void EndWait() override {}
  std::deque<int> answers;
  std::vector<std::string> reasons;  // of the messages that came with one
  std::vector<std::string> messages;
  std::vector<int> kinds;
};

inline std::string Stored(std::string_view plain) {
  std::string s(plain);
  ScrambleLine(s);
  return s;
}
inline std::string PlainOf(std::string_view stored) {
  std::string s(stored);
  UnscrambleLine(s);
  return s;
}
// A data file from plain lines, each stored with CR LF.
inline std::string FileOf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += Stored(l) + "\r\n";
  return out;
}

inline FunctionEntry MakeEntry(std::string key, uint16_t type, std::string value, uint16_t flags,
                               std::vector<DataChoice> choices = {}, uint16_t length = 0) {
  FunctionEntry e;
  e.key = key;
  e.display = std::move(key);
  e.type = type;
  e.value = std::move(value);
  e.flags = flags;
  e.choices = std::move(choices);
  e.valueLength = length;
  e.valueSize = static_cast<uint16_t>(length + 10);
  return e;
}

inline RomMap PocsagModel() {
  RomMap m;
  m.pagingSystem = "POCSAG";
  m.protocol = kPocsag;
  m.models = {{"PG-100 (A)", "0x21"}};
  auto& adr = m.sections[kSlotAddress];
  adr.kind = kSlotKindListed;
  adr.entries = {
      MakeEntry("ADR1", kTypeAddress, "1234567", kEntryAddressSet),
      MakeEntry("ADR2", kTypeAddressMa, "", kEntryAddressUnset),
      MakeEntry("GRP1", kTypeGroup, "0X02", 5, {{"G", "ADR1,ADR2", kChoiceSingle}}),
      MakeEntry("DIS1", kTypeAddDis, "1234567", kEntryAddressSet),
  };
  auto& sys = m.sections[2];
  sys.kind = kSlotKindListed;
  sys.title = "SYSTEM FUNCTION";
  const DataChoice range{"DATA", "0,15", kChoiceRange};
  const DataChoice text{"TEXT", "0x20,0x7E", kChoiceRange};
  const DataChoice table{"CALL", "0123456789ABCDEF", kChoiceCharTable};
  sys.entries = {
      MakeEntry("VOL", kTypeNBit, "0X0C", 5, {range}),
      MakeEntry("TONE", kType1Byte, "0X80", 3, {{"DATA", "0x00,0x0F|0x80", kChoiceRange}}),
      MakeEntry("OWNER", kTypeNByte, std::string("AB") + std::string(6, '\xFF'), 3, {text}, 8),
      MakeEntry("PRE", kTypeNByteNull, std::string(4, '\0'), 5, {text}, 4),
      MakeEntry("CALL", kType4Bit, "1234", 3, {table}, 4),
      MakeEntry("FIXED", kTypeNBit, "0X01", kEntryValueText),
      MakeEntry("MODE", kTypeBBit, "0101", 5, {{"DATA", "0000,1111", kChoiceRange}}),
  };
  auto& user = m.sections[3];
  user.kind = kSlotKindListed;
  user.title = "USER FUNCTION";
  user.entries = {MakeEntry("BEEP", kType1Bit, "1", 3, {{"On", "1", kChoiceSingle}, {"Off", "0", kChoiceSingle}})};
  auto& freq = m.sections[kSlotFrequency];
  freq.kind = kSlotKindListed;
  freq.entries = {
      MakeEntry("F1", kTypeFrequency, "2800125", 2),
      MakeEntry("N1", kTypeFreqCountL, "1234", 2),
      MakeEntry("D1", kTypeFreqDis, "2800125", 2),
      MakeEntry("F2", kTypeFrequency, "", 0),
  };
  m.FrequencyDisplayState = {0x11};
  m.AddressDisplayFlag[0] = 1;
  return m;
}

inline RomMap FlexModel() {
  RomMap m;
  m.pagingSystem = "FLEX";
  m.protocol = kFlex;
  m.models = {{"FX-200", "0x31"}};
  auto& cap = m.sections[kSlotAddress];
  cap.kind = kSlotKindListed;
  const DataChoice bit{"DATA", "0,1", kChoiceRange};
  cap.entries = {
      MakeEntry("CAP1", kTypeCapcode, "00001234567", kEntryAddressSet),
      MakeEntry("TYP1", kTypeType, "0", 5, {bit}),
      MakeEntry("PH1", kTypePhase, "1", 5, {bit}),
      MakeEntry("FR1", kTypeFrame, "3", 5, {bit}),
      MakeEntry("CAP2", kTypeCapcode, "", kEntryAddressUnset),
      MakeEntry("TYP2", kTypeType, "0", 5, {bit}),
      MakeEntry("PH2", kTypePhase, "0", 5, {bit}),
      MakeEntry("CD1", kTypeCapDis, "", 0),
  };
  auto& sys = m.sections[2];
  sys.kind = kSlotKindListed;
  sys.title = "SYSTEM FUNCTION";
  sys.entries = {MakeEntry("VOL", kTypeNBit, "0X03", 5, {{"DATA", "0,15", kChoiceRange}})};
  m.sections[kSlotFrequency].kind = kSlotKindListed;
  return m;
}

// A scratch directory removed with the fixture.
struct ScratchDir : TempDir {
  ScratchDir() : TempDir("korv_datafile") {}
  std::string File(const std::string& name) const { return (path / name).string(); }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& file, std::string_view data) {
    std::ofstream out(file, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
};

}  // namespace korv::test
