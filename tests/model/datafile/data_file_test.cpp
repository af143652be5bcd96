/*
 * Checks that a model saved as a scrambled text file has the expected lines, that it loads back
 * the same, and that a file in error is refused. Save tests write into a scratch directory and
 * compare the decoded text; load tests mostly encode a list of lines in memory and pass it through
 * LoadLines. A ScriptedSink stands in for the message boxes: it hands out the given answers in
 * order and keeps texts, kinds and reasons for the checks. DataFileModel refers to the map and
 * tables it is built on, so the tests look there for what a load did.
 */
#include "model/datafile/data_file.h"

#include <gtest/gtest.h>

#include "tests/model/datafile/datafile_test_support.h"
#include "tests/model/datafile/round_trip.h"

namespace korv {
namespace {

using test::FileOf;
using test::FlexModel;
using test::PlainOf;
using test::PocsagModel;
using test::ScratchDir;
using test::ScriptedSink;

// Everything a test looks at after one load. The result starts at CannotOpen, which no test using
// LoadLines expects, so a result left unset cannot pass for Done or Stopped.
struct Loaded {
  RomMap map;
  FlexTables flex;
  ScriptedSink sink;
  DataFileResult result = DataFileResult::CannotOpen;
};

// Loads plain lines into a fresh POCSAG model, answering the boxes in order.
Loaded LoadLines(const std::vector<std::string>& lines, std::deque<int> answers = {}, RomMap map = PocsagModel()) {
  Loaded l;
  // The map is moved into the returned struct before the DataFileModel is made, because the model
  // refers to l.map and l.flex and the load must change those, not the parameter.
  l.map = std::move(map);
  l.sink.answers = std::move(answers);
  DataFileModel m{l.map, l.map.models.front().name, &l.flex};
  l.result = LoadDataFileBytes(m, FileOf(lines), l.sink);
  return l;
}

const std::vector<std::string> kHead = {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :PG-100 (A)"};
// The head, the lines, and the end mark every file the tool writes ends with.
std::vector<std::string> WithHead(std::vector<std::string> rest) {
  std::vector<std::string> lines = kHead;
  lines.insert(lines.end(), rest.begin(), rest.end());
  lines.push_back("[END]");
  return lines;
}

TEST(DataFileSave, WritesEveryLineFormScrambled) {
  ScratchDir dir;
  RomMap map = PocsagModel();
  ScriptedSink sink;
  DataFileModel m{map, "PG-100 (A)", nullptr};
  // A POCSAG model is saved without FLEX tables, hence the null pointer.
  ASSERT_EQ(SaveDataFile(m, dir.File("a.dat"), sink), DataFileResult::Done);
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Successful"});
  const std::string stored = ScratchDir::Read(dir.File("a.dat"));
  // OWNER is two letters filled up with six 0xFF, and PRE is four zero bytes. Those bytes are
  // added as std::string with a length, since a zero byte inside a plain literal would end the
  // text there. ADR2 and F2 show the N written for an address or frequency that is not set.
  const std::string expected = std::string("[SYSTEM]\r\nPAGING_SYSTEM :POCSAG\r\n[MODEL_NAME]\r\nMODELNAME :PG-100 (A)\r\n") +
                               "[ADDRESS]\r\nADR1:1234567\r\nADR2:N\r\nGRP1:0X02\r\nDIS1:1\r\n" +
                               "[DATA]\r\nVOL:0X0C\r\nTONE:0X80\r\nOWNER:AB" + std::string(6, '\xFF') + "\r\n" +
                               "PRE:" + std::string(4, '\0') + "\r\nCALL:1234\r\nFIXED:0X01\r\nMODE:0101\r\nBEEP:1\r\n" +
                               "[FREQUENCY]\r\nF1:2800125\r\nN1:1234\r\nD1:1\r\nF2:N\r\n[END]\r\n";
  EXPECT_EQ(PlainOf(stored), expected);
  EXPECT_NE(stored, expected);  // stored through the character substitution
  // The final CR LF is found in the stored bytes themselves, so it does not go through the
  // substitution.
  EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
}

TEST(DataFileSave, CapcodeHeaderForFlexModels) {
  ScratchDir dir;
  RomMap map = FlexModel();
  FlexTables t;
  // Slot values differ between the two capcodes, so a line that took the wrong slot would show:
  // TYPE gives TYP1:1 and TYP2:2, PHASE gives PH1:1 and PH2:3. The single frame gives FR1:5, and
  // the display flag set below gives CD1:1.
  t.TYPE = {1, 2};
  t.PHASE = {1, 3};
  t.frame = 5;
  map.AddressDisplayFlag[0] = 1;
  ScriptedSink sink;
  DataFileModel m{map, "FX-200", &t};
  ASSERT_EQ(SaveDataFile(m, dir.File("f.dat"), sink), DataFileResult::Done);
  const std::string plain = PlainOf(ScratchDir::Read(dir.File("f.dat")));
  EXPECT_NE(plain.find("[CAPCODE]\r\nCAP1:00001234567\r\nTYP1:1\r\nPH1:1\r\nFR1:5\r\nCAP2:N\r\nTYP2:2\r\nPH2:3\r\nCD1:1\r\n"),
            std::string::npos)
      << plain;
}

// A [CAPCODE_E] model: FRAME per slot, TYPE and TONE over one counter, GRP_F and BSC;
// each line carries its own slot's value, and the load puts it back into that slot.
TEST(DataFileSave, CapcodeESlotLinesAndBack) {
  // Built by a function because the save and the load each need their own copy with the same
  // entries. The entry texts are "0", so the numbers in the file can come only from the tables.
  auto model = [] {
    RomMap m = FlexModel();
    m.CapcodeE = true;
    const DataChoice bit{"DATA", "0,1", kChoiceRange};
    m.sections[kSlotAddress].entries = {
        test::MakeEntry("CAP1", kTypeCapcode, "00001234567", kEntryAddressSet),
        test::MakeEntry("TYP1", kTypeType, "0", 5, {bit}), test::MakeEntry("FR1", kTypeFrame, "0", 5, {bit}),
        test::MakeEntry("GF1", kTypeGrpF, "0", 5, {bit}),  test::MakeEntry("BS1", kTypeBsc, "0", 5, {bit}),
        test::MakeEntry("CAP2", kTypeCapcode, "00001234568", kEntryAddressSet),
        test::MakeEntry("TN2", kTypeTone, "0", 5, {bit}),  test::MakeEntry("FR2", kTypeFrame, "0", 5, {bit}),
        test::MakeEntry("GF2", kTypeGrpF, "0", 5, {bit}),  test::MakeEntry("BS2", kTypeBsc, "0", 5, {bit}),
    };
    return m;
  };
  ScratchDir dir;
  RomMap source = model();
  FlexTables t;
  // TYP1 is the first entry on the counter shared by TYPE and TONE, and TN2 is the second. So TYP1
  // takes TYPE[0], 3, and TN2 takes TONE[1], 5; with a counter of its own TN2 would take TONE[0]
  // and write 8.
  t.TYPE = {3, 9};
  t.TONE = {8, 5};
  t.FRAME = {11, 22};
  t.GRP_F = {1, 2};
  t.BSC = {6, 7};
  ScriptedSink sink;
  DataFileModel out{source, "FX-200", &t};
  ASSERT_EQ(SaveDataFile(out, dir.File("e.dat"), sink), DataFileResult::Done);
  const std::string plain = PlainOf(ScratchDir::Read(dir.File("e.dat")));
  EXPECT_NE(plain.find("[CAPCODE]\r\nCAP1:00001234567\r\nTYP1:3\r\nFR1:11\r\nGF1:1\r\nBS1:6\r\n"
                       "CAP2:00001234568\r\nTN2:5\r\nFR2:22\r\nGF2:2\r\nBS2:7\r\n"),
            std::string::npos)
      << plain;

  RomMap target = model();
  FlexTables u;
  DataFileModel in{target, "FX-200", &u};
  ASSERT_EQ(LoadDataFile(in, dir.File("e.dat"), sink), DataFileResult::Done);
  EXPECT_EQ(u.TYPE[0], 3);
  EXPECT_EQ(u.TONE[1], 5);
  EXPECT_EQ(u.FRAME[0], 11);
  EXPECT_EQ(u.FRAME[1], 22);
  EXPECT_EQ(u.GRP_F[1], 2);
  EXPECT_EQ(u.BSC[0], 6);
  EXPECT_EQ(u.BSC[1], 7);
  EXPECT_EQ(u.frame, 0);  // the single frame is not used
  // Each slot's BSC goes to the group that its GRP_F names: slot 0 has group 1 and BSC 6, slot 1
  // has group 2 and BSC 7.
  TakeGroupBscFromSlots(target, u);
  EXPECT_EQ(u.groupBSC[1], 6);
  EXPECT_EQ(u.groupBSC[2], 7);
}

TEST(DataFileSave, EntryWithoutValueStopsAndKeepsTheEarlierFile) {
  struct Case {
    const char* what;
    void (*spoil)(FunctionEntry&);
    const char* message;
  } cases[] = {
      {"never set", [](FunctionEntry& e) { e.flags = kEntryHasChoices; }, "Missing Data Name'VOL'"},
      {"no value buffer", [](FunctionEntry& e) { e.valueSize = 0; }, "Unusual Data Name'VOL'"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    ScratchDir::Write(dir.File("a.dat"), "earlier");
    RomMap map = PocsagModel();
    // The first entry of section 2 is VOL, the name both messages give.
    c.spoil(map.sections[2].entries[0]);
    ScriptedSink sink;
    DataFileModel m{map, "PG-100 (A)", nullptr};
    EXPECT_EQ(SaveDataFile(m, dir.File("a.dat"), sink), DataFileResult::Stopped) << c.what;
    EXPECT_EQ(sink.messages, std::vector<std::string>{c.message}) << c.what;
    // The save must not touch the target until it has all its lines: the earlier content has to
    // survive a stop halfway through.
    EXPECT_EQ(ScratchDir::Read(dir.File("a.dat")), "earlier") << c.what;
    // One file in the directory means that the stopped save left no temporary file beside the
    // earlier one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1) << c.what;
  }
}

TEST(DataFileSave, NeverSetNByteNullAndFourBitAreSavedRaw) {
  ScratchDir dir;
  RomMap map = PocsagModel();
  // Entry 3 is PRE. It gets both conditions that stop the save for VOL in the test above, no value
  // set and no buffer, yet this kind of entry is written as four 0xFF bytes and the save
  // completes.
  auto& pre = map.sections[2].entries[3];
  pre.flags = kEntryHasChoices;
  pre.valueSize = 0;
  pre.value.clear();
  ScriptedSink sink;
  DataFileModel m{map, "PG-100 (A)", nullptr};
  ASSERT_EQ(SaveDataFile(m, dir.File("a.dat"), sink), DataFileResult::Done);
  EXPECT_NE(PlainOf(ScratchDir::Read(dir.File("a.dat"))).find("PRE:\xFF\xFF\xFF\xFF\r\n"), std::string::npos);
}

TEST(DataFileLoad, RoundTripThroughAFile) {
  ScratchDir dir;
  RomMap source = PocsagModel();
  // In section 2, entries 0 to 5 are VOL, TONE, OWNER, PRE, CALL and FIXED; BEEP is the first
  // entry of section 3. The tests below use these indices.
  auto& sys = source.sections[2].entries;
  sys[0].value = "0x05";
  sys[2].value = std::string(8, '\xFF');  // only 0xFF: saved raw, loads back emptied
  sys[2].flags |= kEntryValueEmptied;
  // The length is given as four bytes, the size of PRE. The load has to take the CR LF in the
  // middle as part of the value instead of ending the line there.
  sys[3].value = std::string("1\r\n2", 4);  // raw bytes that look like a line end
  const DataChoice controls{"ANY", "0x01,0x7E", kChoiceRange};  // which its template allows
  sys[3].choices = {controls};
  // From here on the values are turned around from the fixture's: the first address becomes unset
  // and the second set, so the load must change both flags in the target.
  source.sections[kSlotAddress].entries[0].flags = kEntryAddressUnset;
  source.sections[kSlotAddress].entries[1].flags = kEntryAddressSet;
  source.sections[kSlotAddress].entries[1].value = "0000011A";
  source.AddressDisplayFlag[0] = 0;
  // 0x01 is a frequency whose display is off, which the file shows as D1:0; 0x11 would be one
  // whose display is on.
  source.FrequencyDisplayState[0] = 0x01;
  source.sections[kSlotFrequency].entries[3].value = "N";
  ScriptedSink sink;
  DataFileModel out{source, "PG-100 (A)", nullptr};
  ASSERT_EQ(SaveDataFile(out, dir.File("r.dat"), sink), DataFileResult::Done);

  RomMap target = PocsagModel();
  // The target needs the same widened choices as the source. With its normal ones PRE refuses
  // control bytes such as 0x1F, and the load would stop at the CR LF in the value.
  target.sections[2].entries[3].choices = {controls};
  DataFileModel in{target, "PG-100 (A)", nullptr};
  ASSERT_EQ(LoadDataFile(in, dir.File("r.dat"), sink), DataFileResult::Done);
  // The same sink served the save, which also reported success, so the last message is the one
  // from the load.
  EXPECT_EQ(sink.messages.back(), "Successful");
  // An empty text means that no difference was found; otherwise the failure prints what differs.
  EXPECT_EQ(test::RoundTripDifferences(source, nullptr, target, nullptr), "");
  EXPECT_TRUE(target.sections[2].entries[2].flags & kEntryValueEmptied);
  EXPECT_EQ(target.sections[kSlotAddress].entries[0].flags, kEntryAddressUnset);
  EXPECT_EQ(target.sections[kSlotFrequency].entries[2].value, "N");  // display digits off
}

TEST(DataFileLoad, FlexTablesRoundTrip) {
  ScratchDir dir;
  RomMap source = FlexModel();
  FlexTables t;
  t.TYPE = {1, 2};
  t.PHASE = {4, 2};
  t.frame = 7;
  ScriptedSink sink;
  DataFileModel out{source, "FX-200", &t};
  ASSERT_EQ(SaveDataFile(out, dir.File("f.dat"), sink), DataFileResult::Done);
  RomMap target = FlexModel();
  // The second set of tables starts at its defaults, so the values compared below must have come
  // from the file.
  FlexTables u;
  DataFileModel in{target, "FX-200", &u};
  ASSERT_EQ(LoadDataFile(in, dir.File("f.dat"), sink), DataFileResult::Done);
  EXPECT_EQ(test::RoundTripDifferences(source, &t, target, &u), "");
  EXPECT_EQ(u.frame, 7);
  // Entry 4 is CAP2, which the file holds as N; loading N marks the address as unset.
  EXPECT_EQ(target.sections[kSlotAddress].entries[4].flags, kEntryAddressUnset);
}

// Each error's box kind, and what the answer does: O.K. stops, IGNORE skips the line.
TEST(DataFileLoad, ErrorsAndIgnore) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int kind;
  } cases[] = {
      {"line before any section", {"VOL:0X05"}, kMsgOk},
      {"foreign paging system", {"[SYSTEM]", "PAGING_SYSTEM :FLEX"}, kMsgOk},
      {"paging system without colon", {"[SYSTEM]", "PAGING_SYSTEM POCSAG"}, kMsgOk},
      {"another model", {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :PG-200"}, kMsgOk},
      {"data line without colon", WithHead({"[DATA]", "VOL 0X05"}), kMsgIgnore},
      {"key the model does not hold", WithHead({"[DATA]", "VOLUME:0X05"}), kMsgIgnore},
      {"frequency line without colon", WithHead({"[FREQUENCY]", "F1 2800125"}), kMsgIgnore},
      {"frequency key not in the list", WithHead({"[FREQUENCY]", "VOL:0X05"}), kMsgIgnore},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = c.lines;
    // A good line follows the bad one, and whether BEEP changes from 1 to 0 tells if the load went
    // on. The cases made with WithHead already hold an [END] before this point, so for them BEEP:0
    // must load even after an earlier end mark.
    lines.insert(lines.end(), {"[DATA]", "BEEP:0", "[END]"});
    // Answer 1 is O.K. and stops the load; answer 0, used below, is IGNORE.
    Loaded stop = LoadLines(lines, {1});
    EXPECT_EQ(stop.result, DataFileResult::Stopped) << c.what;
    EXPECT_EQ(stop.sink.messages, std::vector<std::string>{"Load File Error"}) << c.what;
    EXPECT_EQ(stop.sink.kinds, std::vector<int>{c.kind}) << c.what;
    EXPECT_EQ(stop.map.sections[3].entries[0].value, "1") << c.what;  // nothing after the stop
    // A box of kind kMsgOk offers no IGNORE, so the second run is made just for the errors whose
    // line can be skipped.
    if (c.kind == kMsgIgnore) {
      Loaded go = LoadLines(lines, {0});
      EXPECT_EQ(go.result, DataFileResult::Done) << c.what;
      EXPECT_EQ(go.sink.messages.back(), "Successful") << c.what;
      EXPECT_EQ(go.map.sections[3].entries[0].value, "0") << c.what;
    }
  }
}

TEST(DataFileLoad, PocsagFileRefusedByAFlexModel) {
  ScratchDir dir;
  RomMap pocsag = PocsagModel();
  // The POCSAG model gets the FLEX model's name, so the refusal can come from the paging system
  // and not from a different model name.
  pocsag.models.front().name = "FX-200";
  ScriptedSink sink;
  DataFileModel out{pocsag, "FX-200", nullptr};
  ASSERT_EQ(SaveDataFile(out, dir.File("p.dat"), sink), DataFileResult::Done);
  RomMap flex = FlexModel();
  FlexTables t;
  DataFileModel in{flex, "FX-200", &t};
  // A sink of its own keeps the save's "Successful" out of the messages checked after the load.
  ScriptedSink loadSink;
  EXPECT_EQ(LoadDataFile(in, dir.File("p.dat"), loadSink), DataFileResult::Stopped);
  EXPECT_EQ(loadSink.messages, std::vector<std::string>{"Load File Error"});
  EXPECT_EQ(loadSink.kinds, std::vector<int>{kMsgOk});
  // 0X03 is the FLEX fixture's own value, so the refused file left it alone.
  EXPECT_EQ(flex.sections[2].entries[0].value, "0X03");
}

TEST(DataFileLoad, ModelNamesComparedBySameModelName) {
  // The model is PG-100 (A). Letter case, another suffix in brackets and a missing suffix all
  // still count as the same model, while PG-200 is refused in the tests around this one.
  for (const char* name : {"pg-100", "PG-100 (B)", "PG-100"}) {
    Loaded l = LoadLines({"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", std::string("MODELNAME :") + name,
                          "[DATA]", "BEEP:0", "[END]"});
    EXPECT_EQ(l.result, DataFileResult::Done) << name;
    EXPECT_EQ(l.map.sections[3].entries[0].value, "0") << name;
  }
}

TEST(DataFileLoad, LastLineWithoutLineEndIsNotLoaded) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a data line after the end mark", FileOf(WithHead({"[DATA]", "BEEP:0"})) + test::Stored("VOL:0X05")},
      // The end mark itself still ends the file.
      {"the end mark", FileOf({kHead[0], kHead[1], kHead[2], kHead[3], "[DATA]", "BEEP:0"}) + test::Stored("[END]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RomMap map = PocsagModel();
    ScriptedSink sink;
    DataFileModel m{map, "PG-100 (A)", nullptr};
    EXPECT_EQ(LoadDataFileBytes(m, c.bytes, sink), DataFileResult::Done);
    // The unfinished tail is dropped without a box: the load still reports success, and VOL below
    // keeps its 0X0C instead of the 0X05 from the tail.
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Successful"});
    EXPECT_EQ(map.sections[3].entries[0].value, "0");
    EXPECT_EQ(map.sections[2].entries[0].value, "0X0C");
  }
}

// Names every way the model differs from `before`: entries (value, flags, buffer),
// display switches and states, the pool, the FLEX tables.
std::string Changes(const RomMap& before, const FlexTables& flexBefore, const RomMap& after, const FlexTables& flex) {
  std::string out;
  for (size_t s = 0; s < before.sections.size(); ++s) {
    const auto& a = before.sections[s].entries;
    const auto& b = after.sections[s].entries;
    if (a.size() != b.size()) out += "slot " + std::to_string(s) + " entry count\n";
    // The loop stops at the shorter list, so a different entry count is reported above without
    // reading past either end.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i].value != b[i].value) out += a[i].key + " value\n";
      if (a[i].flags != b[i].flags) out += a[i].key + " flags\n";
      if (a[i].valueSize != b[i].valueSize) out += a[i].key + " buffer\n";
    }
  }
  if (before.AddressDisplayFlag != after.AddressDisplayFlag) out += "address display\n";
  if (before.FrequencyDisplayState != after.FrequencyDisplayState) out += "frequency display\n";
  if (before.pool.used != after.pool.used) out += "pool\n";
  if (flexBefore.TYPE != flex.TYPE || flexBefore.PHASE != flex.PHASE || flexBefore.FRAME != flex.FRAME ||
      flexBefore.frame != flex.frame || flexBefore.GRP_F != flex.GRP_F || flexBefore.BSC != flex.BSC ||
      flexBefore.TONE != flex.TONE)
    out += "flex tables\n";
  return out;
}

// A load is all or nothing: a file that does not reach its end mark, or stops before
// it, leaves every entry as it was, however many good lines came first.
TEST(DataFileLoad, AStoppedOrIncompleteFileChangesNothing) {
  // Each value differs from what the POCSAG fixture holds, for example VOL 0X0C to 0X05 and DIS1 1
  // to 0, so a line that was applied and not undone shows up in Changes.
  const std::vector<std::string> good = {"[ADDRESS]", "ADR1:N",  "ADR2:0000011B", "DIS1:0", "[DATA]",
                                         "VOL:0X05",  "BEEP:0", "[FREQUENCY]",  "F1:2801250", "D1:0"};
  // Puts the good lines between head and tail. Both lists are taken by value, so the caller's head
  // is not changed. With an empty head the data comes before the system or model name, and the
  // mismatch is found after good lines were read.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), good.begin(), good.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<std::string> head(kHead.begin(), kHead.end());
  const struct {
    const char* what;
    bool flex;
    std::string bytes;
    std::deque<int> answers;
    // For the file cut off after a skipped line this is the kind of the second box: the first
    // offers IGNORE and gets it, the second reports the missing end mark.
    int kind = kMsgOk;  // of the box that stopped the load
  } cases[] = {
      {"empty", false, "", {}},
      {"cut off in the middle of a section", false, FileOf(with(head, {"[DATA]", "TONE:0X40"})) + test::Stored("MO"),
       {}},
      {"cut off after a skipped line", false, FileOf(with(head, {"[DATA]", "VOLUME:0X01", "TONE:0X40"})), {0}},
      {"a bad line after good ones, answered O.K.", false, FileOf(with(head, {"[DATA]", "VOLUME:0X01", "[END]"})),
       {1}, kMsgIgnore},
      {"a line without colon after good ones, answered O.K.", false, FileOf(with(head, {"[DATA]", "TONE", "[END]"})),
       {1}, kMsgIgnore},
      {"another model named after the data", false,
       FileOf(with({}, {"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :PG-200", "[END]"})), {}},
      {"another paging system named after the data", false,
       FileOf(with({}, {"[SYSTEM]", "PAGING_SYSTEM :FLEX", "[END]"})), {}},
      {"another FLEX model", true,
       FileOf({"[CAPCODE]", "CAP1:N", "TYP1:2", "PH1:3", "FR1:9", "[DATA]", "VOL:0X05", "[MODEL_NAME]",
               "MODELNAME :FX-999", "[END]"}),
       {}},
      {"a FLEX file cut off", true, FileOf({"[SYSTEM]", "PAGING_SYSTEM :FLEX", "[CAPCODE]", "CAP1:N", "TYP1:2"}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RomMap map = c.flex ? FlexModel() : PocsagModel();
    FlexTables flex;
    // The tables start at values the FLEX cases would change, such as TYP1 from 1 to 2, PH1 from 2
    // to 3 and the frame from 4 to 9.
    flex.TYPE = {1, 1};
    flex.PHASE = {2, 2};
    flex.frame = 4;
    // The copies are taken before the load, because the DataFileModel below works on map and flex
    // directly.
    const RomMap before = map;
    const FlexTables flexBefore = flex;
    ScriptedSink sink;
    sink.answers = c.answers;
    DataFileModel m{map, map.models.front().name, &flex};
    EXPECT_EQ(LoadDataFileBytes(m, c.bytes, sink), DataFileResult::Stopped);
    EXPECT_EQ(Changes(before, flexBefore, map, flex), "");
    // back() on an empty vector is undefined, so the test must end here if no box was shown.
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back(), "Load File Error");
    EXPECT_EQ(sink.kinds.back(), c.kind);
    EXPECT_EQ(std::count(sink.messages.begin(), sink.messages.end(), "Successful"), 0);
  }
}

// Each entry takes the values its choices allow, both ends of each range included; one
// past an end, a text no choice allows, a fixed entry given another value and a key
// given twice stop the load, which then changes nothing and says which line and key.
TEST(DataFileLoad, ValuesTheEntriesAllow) {
  const std::string ff(8, '\xFF');
  struct Case {
    std::string line;  // in [DATA] unless it starts with '['
    bool loads;
  };
  // Numbers may be written in decimal or hex: 15 and 0X0F are both VOL's upper end, and 16 is
  // refused. TONE takes 0x0F and 0x80 but neither 0x10 nor 0x7F between them. FIXED compares by
  // number, so 1 passes for its 0X01. For CALL, G and / are the characters just past F and just
  // before 0. A key given twice is refused even when both lines hold the same value.
  const Case cases[] = {
      {"VOL:0", true},          {"VOL:0X0F", true},       {"VOL:15", true},        {"VOL:-1", false},
      {"VOL:16", false},        {"VOL:ZZZZ", false},      {"VOL:", false},
      {"TONE:0x00", true},      {"TONE:0X0F", true},      {"TONE:0x80", true},     {"TONE:0x10", false},
      {"TONE:0x7F", false},     {"TONE:0x81", false},     {"TONE:-1", false},
      {"OWNER:  ", true},       {"OWNER:~~", true},       {"OWNER:" + ff, true},   {"OWNER:\x1F", false},
      {"OWNER:A\x7F", false},
      {"PRE: ~", true},         {"PRE:\xFF\xFF\xFF\xFF", true},  {"PRE:\x1F", false},  {"PRE:\x7F", false},
      {"CALL:0000", true},      {"CALL:FFFF", true},      {"CALL:98", true},       {"CALL:G000", false},
      {"CALL:/000", false},
      {"MODE:0000", true},      {"MODE:1111", true},      {"MODE:10000", false},   {"MODE:0201", false},
      {"MODE:ZZZZ", false},
      {"BEEP:0", true},         {"BEEP:1", true},         {"BEEP:2", false},
      {"FIXED:0X01", true},     {"FIXED:1", true},        {"FIXED:0X00", false},   {"FIXED:0X02", false},
      {"FIXED:ZZZZ", false},
      {"[ADDRESS]\nADR1:N", true}, {"[ADDRESS]\nADR1:2097151", true}, {"[ADDRESS]\nADR1:12-4", false},
      {"[ADDRESS]\nDIS1:0", true}, {"[ADDRESS]\nDIS1:1", true},       {"[ADDRESS]\nDIS1:2", false},
      {"VOL:1\nVOL:1", false},
      {"[FREQUENCY]\nN1:1\nN1:2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> rest;
    // A case that starts with '[' brings its own section header; the others are put under [DATA].
    if (c.line[0] != '[') rest.push_back("[DATA]");
    // Splits the case at its line feeds. The last piece sets nl to the size, so the next start
    // lies past the end and the loop stops. For "VOL:1\nVOL:1", 11 characters long, the pieces
    // start at 0 and 6, and the next start, 12, ends it.
    for (size_t at = 0, nl; at <= c.line.size(); at = nl + 1) {
      nl = c.line.find('\n', at);
      if (nl == std::string::npos) nl = c.line.size();
      rest.push_back(c.line.substr(at, nl - at));
    }
    // LoadLines makes its own model from the same function, so a separate fresh one serves as the
    // state before the load.
    const RomMap before = PocsagModel();
    Loaded l = LoadLines(WithHead(rest));
    if (c.loads) {
      // If a value that should load is refused, the failure prints the first reason the sink was
      // given.
      EXPECT_EQ(l.result, DataFileResult::Done) << (l.sink.reasons.empty() ? "" : l.sink.reasons[0]);
      EXPECT_EQ(l.sink.messages, std::vector<std::string>{"Successful"});
    } else {
      EXPECT_EQ(l.result, DataFileResult::Stopped);
      EXPECT_EQ(l.sink.messages, std::vector<std::string>{"Load File Error"});
      EXPECT_EQ(l.sink.kinds, std::vector<int>{kMsgOk});
      // LoadLines starts with default tables, so default tables are what a refused load must leave
      // behind.
      EXPECT_EQ(Changes(before, FlexTables{}, l.map, l.flex), "");
    }
  }
}

// What "Load File Error" comes with: the line and the key, or the model the file is for.
TEST(DataFileLoad, EachErrorSaysWhy) {
  struct Case {
    std::vector<std::string> lines;
    std::string reason;
  };
  const Case cases[] = {
      {{"VOL:1"}, "line 1: a line before the first section"},
      {{"[SYSTEM]", "PAGING_SYSTEM :FLEX", "[END]"}, "line 2: the file is for the paging system FLEX, not POCSAG"},
      {{"[SYSTEM]", "PAGING_SYSTEM :POCSAG", "[MODEL_NAME]", "MODELNAME :PG-200", "[END]"},
       "line 4: the file is for the model PG-200, not PG-100 (A)"},
      {WithHead({"[DATA]", "VOL"}), "line 6: no ':' after the key"},
      {WithHead({"[DATA]", "NOPE:1"}), "line 6: the model has no entry NOPE"},
      {WithHead({"[DATA]", "VOL:1", "TONE:0x01", "VOL:2"}), "line 8: VOL is given twice (first on line 6)"},
      {WithHead({"[DATA]", "FIXED:ZZZZ"}), "line 6: FIXED:ZZZZ is no value the entry allows"},
      {WithHead({"[DATA]", "OWNER:A\x01"}), "line 6: OWNER:A? is no value the entry allows"},
      {{"[SYSTEM]", "PAGING_SYSTEM :POCSAG"}, "the file ends before its [END] line"},
  };
  for (const Case& c : cases) {
    // No answers are scripted, and the load then stops even at the errors whose box offers IGNORE.
    Loaded l = LoadLines(c.lines);
    EXPECT_EQ(l.result, DataFileResult::Stopped) << c.reason;
    EXPECT_EQ(l.sink.messages, std::vector<std::string>{"Load File Error"}) << c.reason;
    EXPECT_EQ(l.sink.reasons, std::vector<std::string>{c.reason});
  }
}

// A line longer than the 512-byte buffer is refused whole; IGNORE goes on after it.
TEST(DataFileLoad, OverLongLine) {
  const std::string longLine = "VOL:" + std::string(600, '7');
  // 510 bytes + CR LF: a number of TONE's choices written with 501 leading zeros.
  const std::string atLimit = "TONE:0x" + std::string(kDataFileLineLimit - 11, '0') + "80";
  // With O.K. the load stops at the long line and BEEP keeps its 1. With IGNORE it goes on to
  // BEEP:0.
  for (int answer : {1, 0}) {
    Loaded l = LoadLines(WithHead({"[DATA]", atLimit, longLine, "BEEP:0"}), {answer});
    // The first message is checked because after IGNORE the load goes on and reports its end as
    // well.
    EXPECT_EQ(l.sink.messages.front(), "Load File Error");
    EXPECT_EQ(l.sink.kinds.front(), kMsgIgnore);
    EXPECT_EQ(l.map.sections[2].entries[0].value, "0X0C");
    // The 512-byte line loads; a stop at the next one undoes it with the rest.
    EXPECT_EQ(l.map.sections[2].entries[1].value, answer == 1 ? "0X80" : atLimit.substr(5));
    EXPECT_EQ(l.result, answer == 1 ? DataFileResult::Stopped : DataFileResult::Done);
    EXPECT_EQ(l.map.sections[3].entries[0].value, answer == 1 ? "1" : "0");
  }
  // Without any line end the tail is refused the same way.
  std::string bytes = FileOf(WithHead({"[DATA]"})) + test::Stored(longLine);
  // A short tail without a line end is dropped in silence, as LastLineWithoutLineEndIsNotLoaded
  // shows. One too long for the buffer raises the box even after the end mark, and answer 1 stops
  // the load.
  RomMap map = PocsagModel();
  ScriptedSink sink;
  sink.answers = {1};
  DataFileModel m{map, "PG-100 (A)", nullptr};
  EXPECT_EQ(LoadDataFileBytes(m, bytes, sink), DataFileResult::Stopped);
  EXPECT_EQ(sink.messages, std::vector<std::string>{"Load File Error"});
}

TEST(DataFileLoad, AddressTextNClearsAnythingElseSets) {
  // In the fixture ADR1 is set and ADR2 is not, so both flags have to change here.
  Loaded l = LoadLines(WithHead({"[ADDRESS]", "ADR1:N", "ADR2:0000011B"}));
  ASSERT_EQ(l.result, DataFileResult::Done);
  const auto& a = l.map.sections[kSlotAddress].entries;
  EXPECT_EQ(a[0].flags, kEntryAddressUnset);
  EXPECT_EQ(a[1].flags, kEntryAddressSet);
  EXPECT_EQ(a[1].value, "0000011B");
}

TEST(DataFileLoad, SettingEntries) {
  const std::string ff(8, '\xFF');
  // The sections come in another order than the save writes them, with [FREQUENCY] before
  // [ADDRESS], and the load accepts that.
  Loaded l = LoadLines(WithHead({"[DATA]", "FIXED:0x1", "OWNER:" + ff, "CALL:98", "[FREQUENCY]", "F1:", "D1:0",
                                 "N1:4321", "[ADDRESS]", "DIS1:0"}));
  ASSERT_EQ(l.result, DataFileResult::Done);
  const auto& sys = l.map.sections[2].entries;
  // The file spells the number 0x1, but the entry keeps its own spelling 0X01.
  EXPECT_EQ(sys[5].value, "0X01");  // fixed data keeps its value (the same number)
  EXPECT_EQ(sys[5].flags, kEntryValueText);
  EXPECT_EQ(sys[2].value, ff);
  // A value made up of 0xFF alone is kept as it is and also marked as emptied.
  EXPECT_TRUE(sys[2].flags & kEntryValueEmptied);
  EXPECT_EQ(sys[4].value, std::string("98") + std::string(2, '\xFF'));  // a short raw text is filled
  EXPECT_TRUE(sys[4].flags & kEntryValueNumber);
  const auto& freq = l.map.sections[kSlotFrequency].entries;
  EXPECT_EQ(freq[0].value, "2800125");  // an empty text changes nothing
  EXPECT_EQ(freq[1].value, "4321");
  // D1:0 turns the display off in two places: the entry's text becomes N and the frequency's state
  // becomes 0x01.
  EXPECT_EQ(freq[2].value, "N");
  EXPECT_EQ(l.map.FrequencyDisplayState[0], 0x01);
  EXPECT_EQ(l.map.AddressDisplayFlag[0], 0);
  // A display line sets only the switch; the entry is marked like any other it sets.
  EXPECT_EQ(l.map.sections[kSlotAddress].entries[3].value, "1234567");
  EXPECT_EQ(l.map.sections[kSlotAddress].entries[3].flags, kEntryAddressSet | kEntryValueNumber);
}

// ADD_DIS and CAP_DIS entries share the display slots, in list order, as the decoder
// counts them: saved and loaded over one counter, each switch comes back to its slot.
TEST(DataFileLoad, DisplaySlotsCountedOverBothKinds) {
  ScratchDir dir;
  RomMap source = PocsagModel();
  // DIS2 is of the other kind but comes later in the list, so it takes display slot 1. With a
  // counter of its own it would take slot 0 and be saved as 1 instead of 0.
  source.sections[kSlotAddress].entries.push_back(test::MakeEntry("DIS2", kTypeCapDis, "", kEntryAddressSet));
  source.AddressDisplayFlag[0] = 1;
  source.AddressDisplayFlag[1] = 0;
  ScriptedSink sink;
  DataFileModel out{source, "PG-100 (A)", nullptr};
  ASSERT_EQ(SaveDataFile(out, dir.File("d.dat"), sink), DataFileResult::Done);
  const std::string plain = PlainOf(ScratchDir::Read(dir.File("d.dat")));
  EXPECT_NE(plain.find("DIS1:1\r\nDIS2:0\r\n"), std::string::npos) << plain;

  RomMap target = source;
  // Both flags are the reverse of the source's, so the load has to set each of them.
  target.AddressDisplayFlag[0] = 0;
  target.AddressDisplayFlag[1] = 1;
  DataFileModel in{target, "PG-100 (A)", nullptr};
  ASSERT_EQ(LoadDataFile(in, dir.File("d.dat"), sink), DataFileResult::Done);
  EXPECT_EQ(target.AddressDisplayFlag[0], 1);
  EXPECT_EQ(target.AddressDisplayFlag[1], 0);
}

// An empty display line changes nothing, yet the next display line still reaches the
// next frequency's display state.
TEST(DataFileLoad, EmptyDisplayLineKeepsItsSlot) {
  RomMap map = PocsagModel();
  map.sections[kSlotFrequency].entries.push_back(test::MakeEntry("D2", kTypeFreqDis, "2800125", 2));
  // Both displays start off. If the empty D1 line did not use up its slot, D2:1 would turn on the
  // first state and leave the second at 0x01.
  map.FrequencyDisplayState = {0x01, 0x01};
  Loaded l = LoadLines(WithHead({"[FREQUENCY]", "D1:", "D2:1"}), {}, map);
  ASSERT_EQ(l.result, DataFileResult::Done);
  EXPECT_EQ(l.map.FrequencyDisplayState[0], 0x01);
  EXPECT_EQ(l.map.FrequencyDisplayState[1], 0x11);
}

TEST(DataFileLoad, EntryWithoutBufferTakesOneFromThePool) {
  RomMap map = PocsagModel();
  auto& beep = map.sections[3].entries[0];
  // A size of 0 means that the entry has no buffer yet, so the load must take one before it can
  // store the text.
  beep.valueSize = 0;
  // LoadLines gets a copy of map, so the entry still has no buffer when the same map is used again
  // below.
  Loaded ok = LoadLines(WithHead({"[DATA]", "BEEP:0"}), {}, map);
  EXPECT_EQ(ok.result, DataFileResult::Done);
  EXPECT_EQ(ok.map.sections[3].entries[0].value, "0");
  EXPECT_GT(ok.map.sections[3].entries[0].valueSize, 0);
  // The one-character text "0" takes the pool space of a string of length 1, and nothing else is
  // taken.
  EXPECT_EQ(ok.map.pool.used, PoolStringSize(1));

  // With the pool at its limit the load shows two boxes, first the one for memory and then the
  // load error, so two answers are given.
  map.pool.used = kPoolLimit;
  Loaded full = LoadLines(WithHead({"[DATA]", "BEEP:0"}), {1, 1}, map);
  EXPECT_EQ(full.result, DataFileResult::Stopped);
  EXPECT_EQ(full.sink.messages, (std::vector<std::string>{"MEMORY EMPTY", "Load File Error"}));
}

// Saving where no file can be made and loading what is not there report the same;
// the screen side shows it in its own window.
TEST(DataFile, CannotOpenInputFile) {
  ScratchDir dir;
  for (bool save : {true, false}) {
    RomMap map = PocsagModel();
    ScriptedSink sink;
    DataFileModel m{map, "PG-100 (A)", nullptr};
    // For the save the path is the scratch directory itself, which cannot be written as a file.
    const std::string path = save ? dir.path.string() : dir.File("missing.dat");  // a directory; no file
    EXPECT_EQ(save ? SaveDataFile(m, path, sink) : LoadDataFile(m, path, sink), DataFileResult::CannotOpen) << save;
    // The failure is told by the result alone, and the sink gets no message.
    EXPECT_TRUE(sink.messages.empty()) << save;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));  // no temporary file left behind
}

TEST(DataFileLoad, UnknownSectionHeadersKeepTheSection) {
  // [COMMENT] is no section the load knows, so [DATA] stays current and BEEP:0 is still read as a
  // data line.
  Loaded l = LoadLines(WithHead({"[DATA]", "[COMMENT]", "BEEP:0"}));
  EXPECT_EQ(l.result, DataFileResult::Done);
  EXPECT_EQ(l.map.sections[3].entries[0].value, "0");
}

}  // namespace
}  // namespace korv
