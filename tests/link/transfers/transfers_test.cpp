// Read, Write-Function and Write-All against the simulated pager, and the record
// exchanges on a scripted line.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/line/records.h"
#include "link/transfers/transfers.h"
#include "model/codec/encode.h"
#include "tests/link/handshake/link_rig.h"
#include "tests/link/transfers/map_fixture.h"

namespace korv::test {
namespace {

// The rigs use one mask for both ends, so a data byte b travels as b ^ 0x3C and is recovered by
// the same operation.
constexpr uint8_t kMask = 0x3C;

// ---- record exchanges on a scripted line --------------------------------------------

struct ScriptRig {
  // A link whose other end is a list of prepared answers. Answers are queued before the call under
  // test, and what the PC sent is inspected afterwards. The open is checked with EXPECT because
  // gtest's ASSERT macros cannot be used in a constructor.
  ScriptRig() {
    settings.scrambleMask = kMask;
    LinkOptions o;
    o.byteDelayMs = 0;
    o.receiveTries = 300;
    port = std::make_unique<SerialPort>(clock, ScriptOpener(wire, clock));
    link = std::make_unique<PagerLink>(*port, clock, sink, settings, o);
    EXPECT_EQ(OpenLink(*link, PortSettings{}), LinkOpenResult::Opened);
    EnablePortInterrupt(*link, 1);
    // 0xEE marks bytes that no record has written, so a test can tell an untouched byte from a
    // stored one.
    target.fill(0xEE);
  }
  // Unless a test narrows it, a record may land anywhere in the image, from 0 to the last byte.
  TransferResult Receive(const ImageArea& allowed = {0, kRomSize - 1, true}) {
    return ReceiveRecords(*link, kCmdReadAll, target, allowed);
  }
  // The lines the PC sent after its command letter.
  std::vector<std::string> SentLines() const {
    // Starts at index 1 to leave out the command letter. Each line keeps its line ending, so it
    // can be passed to ParseRecord or compared with kEndRecord as it is; a tail without a line
    // feed is dropped.
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 1; i < script.output.size(); ++i) {
      cur += static_cast<char>(script.output[i]);
      if (script.output[i] == '\n') lines.push_back(cur), cur.clear();
    }
    return lines;
  }

  VirtualClock clock;
  std::shared_ptr<ScriptWire> wire = std::make_shared<ScriptWire>();
  // Bound to *wire, so it has to be declared after it. The opener was given the same object, which
  // is how answers added here reach the port.
  ScriptWire& script = *wire;  // what the pager answers, and what the PC sent
  Settings settings;
  RecordingSink sink;
  std::unique_ptr<SerialPort> port;
  // Declared after port, which it was built on, so it is destroyed before it.
  std::unique_ptr<PagerLink> link;
  std::array<uint8_t, kRomSize> target{};
};

// In :0100100000EF the count 01, address 0010, type 00 and data 00 add up to 0x11, and 0x100 -
// 0x11 = 0xEF. The refused values include the plain complement 0xEE and its other neighbour 0xF0.
// The sum is taken over the scrambled data: the wire byte 00 is stored as 0x3C.
TEST(ReceiveRecords, WorkedRecordPassesAndAnyOtherChecksumFails) {
  const struct {
    const char* record;
    TransferResult expected;
  } cases[] = {
      {":0100100000EF\r\n", TransferResult::Ok},  {":0100100000ef\r\n", TransferResult::Ok},
      {":0100100000EE\r\n", TransferResult::BadChecksum}, {":0100100000F0\r\n", TransferResult::BadChecksum},
      {":0100100000FF\r\n", TransferResult::BadChecksum}, {":010010000000\r\n", TransferResult::BadChecksum},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.record);
    ScriptRig r;
    r.script.Answer(kAck);
    r.script.Answer(tc.record);
    r.script.Answer(kEndRecord);
    EXPECT_EQ(r.Receive(), tc.expected);
    if (tc.expected == TransferResult::Ok) {
      EXPECT_EQ(r.target[0x10], 0x00 ^ kMask);
      // The record carries one byte, so the address after it must still hold the marker.
      EXPECT_EQ(r.target[0x11], 0xEE);
    }
    EXPECT_EQ(r.script.output.front(), kCmdReadAll);
  }
}

TEST(ReceiveRecords, EndRecordAloneChangesNothing) {
  ScriptRig r;
  r.script.Answer(kAck);
  r.script.Answer(kEndRecord);
  EXPECT_EQ(r.Receive(), TransferResult::Ok);
  EXPECT_TRUE(std::all_of(r.target.begin(), r.target.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(ReceiveRecords, BadAnswersAreReadingErrors) {
  const std::string good = EncodeDataRecord(0x20, std::vector<uint8_t>{1, 2, 3}, kMask);
  // Three bytes from 0x1FE reach 0x200, one past the last address, 0x1FF.
  const std::string outside = EncodeDataRecord(0x1FE, std::vector<uint8_t>{1, 2, 3}, kMask);
  // Covers 0x7E to 0x80. The first two bytes would fit below the limit 0x7F, so finding 0x7E still
  // unwritten shows that a record is refused whole and not stored up to the limit.
  const std::string pastRomArea = EncodeDataRecord(0x7E, std::vector<uint8_t>{1, 2, 3}, kMask);
  std::string noLf = good;
  noLf.pop_back();
  std::string badDigit = good;
  // Index 9 is the first data digit, after the colon, two count digits, four address digits and
  // two type digits.
  badDigit[9] = 'G';
  std::string dropped = good;
  // One digit less makes every later field slip by a character. The end record is queued behind it
  // so that the reader gets characters instead of silence, and the failure is one of format,
  // without a time-out.
  dropped.erase(9, 1);
  // timeOut tells whether the time-out text must appear. That is so where the line falls quiet
  // while more is expected, as with a record cut after its address digits or a good record with no
  // end record behind it. A wrong character fails without it.
  const struct {
    const char* name;
    bool ack;
    std::string answer;
    ImageArea allowed;
    TransferResult expected;
    bool timeOut;
  } cases[] = {
      {"no ACK", false, "", {0, 511, true}, TransferResult::NoAck, true},
      {"NAK", false, std::string(1, char(kNak)), {0, 511, true}, TransferResult::NoAck, false},
      {"no start mark", true, "X" + good, {0, 511, true}, TransferResult::BadRecord, false},
      {"a bad digit", true, badDigit, {0, 511, true}, TransferResult::BadRecord, false},
      {"a dropped character", true, dropped + std::string(kEndRecord), {0, 511, true}, TransferResult::BadRecord,
       false},
      {"no line feed", true, noLf + ":", {0, 511, true}, TransferResult::BadRecord, false},
      {"silence inside a record", true, good.substr(0, 7), {0, 511, true}, TransferResult::BadRecord, true},
      {"silence before the end record", true, good, {0, 511, true}, TransferResult::BadRecord, true},
      {"a record past the image", true, outside + std::string(kEndRecord), {0, 511, true}, TransferResult::BadRecord,
       false},
      {"a record past ROM_AREA", true, pastRomArea + std::string(kEndRecord), {0, 0x7F, true},
       TransferResult::BadRecord, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    ScriptRig r;
    if (tc.ack) r.script.Answer(kAck);
    r.script.Answer(tc.answer);
    EXPECT_EQ(r.Receive(tc.allowed), tc.expected);
    // Tests for one or more time-out messages, not for an exact number.
    EXPECT_EQ(std::count(r.sink.messages.begin(), r.sink.messages.end(), std::string(kTextAuxTimeOut)) > 0, tc.timeOut);
    // Nothing of a refused record reaches the image.
    EXPECT_TRUE(std::all_of(r.target.begin() + 0x7E, r.target.end(), [](uint8_t b) { return b == 0xEE; }));
  }
}

TEST(ReceiveRecords, EndlessRecordsEndAsAReadingError) {
  ScriptRig r;
  r.script.Answer(kAck);
  const std::string rec = EncodeDataRecord(0x00, std::vector<uint8_t>{1}, kMask);
  // Each record is valid by itself and rewrites address 0, and no end record follows. There is one
  // record more than the image has bytes, so the reader has to stop on the amount received, not on
  // a faulty record.
  for (int i = 0; i <= kRomSize; ++i) r.script.Answer(rec);
  EXPECT_EQ(r.Receive(), TransferResult::BadRecord);
}

// The last byte of the function area is its checksum, which SendArea works out and stores in the
// image before sending. It makes the whole area add up to 0 modulo 256: 0x634 leaves 0x34, and
// 0x100 - 0x34 = 0xCC.
TEST(SendArea, FunctionAreaGetsItsChecksumByte) {
  ScriptRig r;
  r.script.Answer(kAck);  // the command
  r.script.Answer(kAck);  // after the end record
  RomImage image;
  image.areas.function = {0x20, 0x2F, true};
  // 0x20..0x2E sum to 0x634.
  for (int a = 0x20; a < 0x2F; ++a) image.rom[static_cast<size_t>(a)] = 0x6A;
  // Fourteen bytes of 0x6A make 0x5CC, so this one becomes 0x68 to reach 0x634.
  image.rom[0x2E] = 0x634 - 14 * 0x6A;
  EXPECT_EQ(SendArea(*r.link, kCmdWriteFunction, image, 0x20, 0x2F, kRecordDelayMs), TransferResult::Ok);
  EXPECT_EQ(image.rom[0x2F], 0xCC);
  const std::vector<std::string> lines = r.SentLines();
  ASSERT_EQ(lines.size(), 2u);
  Record rec;
  ASSERT_EQ(ParseRecord(lines[0], &rec), RecordReader::kComplete);
  // The checksum byte is scrambled like other data: 0xCC ^ 0x3C = 0xF0 on the wire.
  EXPECT_EQ(rec.wire[15], 0xCC ^ kMask);
  EXPECT_EQ(lines[1], kEndRecord);
}

// Both addresses are inclusive, so 0x40 to 0x60 is 33 bytes: two full records of 16 and one of a
// single byte, then the end record.
TEST(SendArea, ThirtyThreeBytesGoOutAsSixteenSixteenAndOne) {
  ScriptRig r;
  r.script.Answer(kAck);
  r.script.Answer(kAck);
  RomImage image;
  for (size_t i = 0; i < image.rom.size(); ++i) image.rom[i] = static_cast<uint8_t>(i);
  // The rig opens with no byte delay. It is set only now, before the start time is taken, so that
  // the pauses can be added up exactly.
  r.link->options.byteDelayMs = 15;
  const uint64_t start = r.clock.NowMs();
  EXPECT_EQ(SendArea(*r.link, kCmdWriteUser, image, 0x40, 0x60, kRecordDelayMs), TransferResult::Ok);
  const std::vector<std::string> lines = r.SentLines();
  ASSERT_EQ(lines.size(), 4u);
  const int counts[] = {16, 16, 1};
  int address = 0x40;
  for (int i = 0; i < 3; ++i) {
    Record rec;
    ASSERT_EQ(ParseRecord(lines[static_cast<size_t>(i)], &rec), RecordReader::kComplete);
    EXPECT_EQ(rec.count, counts[i]);
    EXPECT_EQ(rec.address, address);
    for (size_t k = 0; k < rec.count; ++k) EXPECT_EQ(rec.wire[k] ^ kMask, (address + static_cast<int>(k)) & 0xFF);
    address += rec.count;
  }
  EXPECT_EQ(lines[3], kEndRecord);
  // The byte delay after each of the 1 + 45 + 45 + 15 + 13 bytes, 200 ms after the
  // ACK, 50 ms per record, 1000 ms after the end record: all of them, none overlapped.
  ASSERT_EQ(r.script.output.size(), 119u);
  // 1785 ms of byte delays, 200, 150 and 1000 make 3135 ms. An exact match also catches a pause
  // that is left out or taken twice.
  EXPECT_EQ(r.clock.NowMs() - start, 119u * 15 + 200u + 3 * 50u + 1000u);
  // Byte 0 is the command and a full record is 45 characters, so the first record takes bytes 1 to
  // 45 and the second starts at 46.
  const std::vector<uint64_t>& at = r.script.writtenAt;
  EXPECT_EQ(at[1] - at[0], 15u + 200u);   // the first record after the ACK's pause
  EXPECT_EQ(at[46] - at[45], 15u + 50u);  // the second after the record delay
}

// The result depends on when the refusal comes: a NAK to the command is NoAck, and a NAK after the
// end record is BadRecord.
TEST(SendArea, Refusals) {
  {
    ScriptRig r;
    r.script.Answer(kNak);
    RomImage image;
    EXPECT_EQ(SendArea(*r.link, kCmdWriteUser, image, 0x40, 0x4F, kRecordDelayMs), TransferResult::NoAck);
    EXPECT_EQ(r.script.output.size(), 1u);  // no record after a refused command
  }
  {
    ScriptRig r;
    r.script.Answer(kAck);
    r.script.Answer(kNak);
    RomImage image;
    EXPECT_EQ(SendArea(*r.link, kCmdWriteUser, image, 0x40, 0x4F, kRecordDelayMs), TransferResult::BadRecord);
  }
  {
    ScriptRig r;
    RomImage image;
    // The range ends at 0x200, one past the image. It is turned down before the command letter
    // goes out, so no answer needs to be scripted.
    EXPECT_EQ(SendArea(*r.link, kCmdWriteUser, image, 0x1F0, 0x200, kRecordDelayMs), TransferResult::BadRecord);
    EXPECT_TRUE(r.script.output.empty());
  }
}

// ---- the operations against the simulated pager ----------------------------------

struct OpRig {
  // `fault`: a pagersim fault as on its command line, or null.
  explicit OpRig(MapAreas areas = {}, const char* fault = nullptr) {
    ok = LoadTestMap(map, mapSink, areas);
    PagerSimConfig config;
    std::string why;
    ok = ok && ConfigFromMap(map, "\"TESTPAGER\"", &config, &why);
    config.scrambleMask = kMask;
    // Multiplying by the odd number 7 gives 256 different values before the pattern repeats, so a
    // byte from the wrong address is noticed. Address 0x21 gets 33 * 7 + 3 = 234, or 0xEA.
    for (size_t i = 0; i < config.memory.size(); ++i) config.memory[i] = static_cast<uint8_t>(i * 7 + 3);
    if (fault) {
      Fault f;
      const bool parsed = ParseFault(fault, &f, &why);
      EXPECT_TRUE(parsed) << why;
      ok = ok && parsed;
      config.faults.push_back(f);
    }
    rig = std::make_unique<LinkRig>(config);
    ok = ok && rig->Open() && rig->Connect(TestProfile());
    // The Transfer works on this rig's own map and image. A test can therefore edit map after
    // construction and have the operation use the edit, and find the bytes read in image.
    transfer = std::make_unique<Transfer>(Transfer{*rig->link, rig->screens, map, image, codec, 0});
  }
  const FunctionEntry& Entry(int slot, size_t i) const { return map.sections[static_cast<size_t>(slot)].entries[i]; }
  std::vector<std::string> CommandsAfterConnect() const {
    std::vector<std::string> c = rig->sim.Commands();
    // Drops the connection's commands up to and including the first "MODEL". That entry has to be
    // in the log, so call this only after a successful connect.
    c.erase(c.begin(), std::find(c.begin(), c.end(), "MODEL") + 1);
    c.erase(std::remove(c.begin(), c.end(), "END"), c.end());  // the answer after a stored area
    return c;
  }

  bool ok = false;
  RecordingSink mapSink;
  RomMap map;
  RomImage image;
  CodecTables codec;
  std::unique_ptr<LinkRig> rig;
  std::unique_ptr<Transfer> transfer;
};

// 'D' fetches ROM_AREA, 0x00 to 0x7F, and 'H' the preset messages. After both passes the bytes are
// decoded into the map's values, which is why an entry is checked as well as the image.
TEST(ReadAll, ReadsBothPassesAndDecodes) {
  OpRig r;
  ASSERT_TRUE(r.ok) << (r.mapSink.messages.empty() ? "" : r.mapSink.messages.back());
  EXPECT_EQ(ReadAll(*r.transfer), OperationResult::Done);
  EXPECT_EQ(r.CommandsAfterConnect(), (std::vector<std::string>{"D", "H"}));
  for (int a = 0; a <= 0x7F; ++a) EXPECT_EQ(r.image.rom[static_cast<size_t>(a)], r.rig->sim.Memory()[static_cast<size_t>(a)]);
  EXPECT_EQ(r.rig->sink.messages, std::vector<std::string>{"Successful"});
  EXPECT_EQ(r.rig->sink.waits, (std::vector<std::string>{"Reading all data from Pager.", "Reading all data from Pager."}));
  // Each wait message that was opened must have been closed again; the failure tests hold the
  // operations to the same rule.
  EXPECT_EQ(r.rig->sink.openWaits, 0);
  // TONE_LEVEL sits in byte 0x21.
  char expected[8];
  // Decoded values are written with a lower-case prefix and digits and no padding, so the byte
  // 0xEA becomes "0xea".
  std::snprintf(expected, sizeof expected, "0x%x", r.rig->sim.Memory()[0x21]);
  EXPECT_EQ(r.Entry(kSlotFirstMenu, 0).value, expected);
}

TEST(ReadAll, WithoutPresetAreaOnePass) {
  // The third flag is the preset-message area. Without it there is nothing for 'H' to fetch.
  OpRig r(MapAreas{true, true, false});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(ReadAll(*r.transfer), OperationResult::Done);
  EXPECT_EQ(r.CommandsAfterConnect(), std::vector<std::string>{"D"});
}

// A misbehaving pager costs at most a few receive time-outs (3 s each here) and an
// image's worth of records (a flood is cut off after that many).
constexpr uint64_t kGivesUpWithinMs = 60000;

// One row: the fault given to the simulated pager, the first line of the failure window, and
// whether the link must also have reported a time-out.
struct ReadFault {
  const char* fault;
  const char* text;
  bool timeOut;
};

TEST(ReadAll, EveryFaultEndsInItsFailureTextAndLeavesTheValuesAlone) {
  // The number after checksum, drop, badchar and outside counts the records the pager sends,
  // running on across the passes. The 128 bytes of the 'D' pass take eight records of 16, so the
  // ninth opens the 'H' pass. The number after lose counts the bytes the PC sends.
  const ReadFault cases[] = {
      {"checksum@1", "FAILED !! Check sum error", false},
      {"checksum@9", "FAILED !! Check sum error", false},  // the first record of the 'H' pass
      {"drop@2", "FAILED !! Reading data error", false},
      {"badchar@3", "FAILED !! Reading data error", false},
      {"outside@1", "FAILED !! Reading data error", false},
      {"silent@D", "FAILED !! Reading data error", true},
      {"silent@H", "FAILED !! Reading data error", true},
      {"nak@D", "FAILED !! Reading data error", false},
      {"cut@D", "FAILED !! Reading data error", true},
      {"garbage@D", "FAILED !! Reading data error", false},
      {"flood@H", "FAILED !! Reading data error", false},
      {"lose@4", "FAILED !! Reading data error", true},  // the 'D' (after STX, 'A', the model code)
  };
  for (const ReadFault& tc : cases) {
    SCOPED_TRACE(tc.fault);
    // A new rig for each row, so that record and byte counts start again and a fault cannot carry
    // over.
    OpRig r({}, tc.fault);
    ASSERT_TRUE(r.ok);
    // The technician's edits, which a failed read must not touch.
    r.map.sections[kSlotFirstMenu].entries[0].value = "0X0E";
    r.map.sections[kSlotFirstMenu].entries[1].value = "0";
    // Taken after the edits, so the later comparison covers every value in the map and not just
    // the two changed ones. A fault in the 'H' pass must leave them alone too, though 'D' had
    // already succeeded: decoding has to wait for both passes.
    const std::vector<std::string> edited = AllValues(r.map);
    const uint64_t start = r.rig->clock.NowMs();
    EXPECT_EQ(ReadAll(*r.transfer), OperationResult::Failed);
    EXPECT_EQ(AllValues(r.map), edited);
    EXPECT_LE(r.rig->clock.NowMs() - start, kGivesUpWithinMs);
    ASSERT_EQ(r.rig->screens.notices.size(), 1u);
    EXPECT_EQ(r.rig->screens.notices[0], (std::vector<std::string>{tc.text, "HIT ANY KEY !", "Return to ID set screen"}));
    EXPECT_EQ(r.rig->AuxTimeOuts() > 0, tc.timeOut);
    // The upper-case 0X is itself a check, since a decoded value would come back as 0x.
    EXPECT_EQ(r.Entry(kSlotFirstMenu, 0).value, "0X0E");
    EXPECT_EQ(r.Entry(kSlotFirstMenu, 1).value, "0");
    EXPECT_EQ(r.rig->sink.openWaits, 0);
  }
}

// The edit is encoded into byte 0x21, the area is sent with 'E' and then read back with 'F' for
// comparison. The success text comes last, after the read-back.
TEST(WriteFunctionData, WritesVerifiesAndStores) {
  OpRig r;
  ASSERT_TRUE(r.ok);
  r.map.sections[kSlotFirstMenu].entries[0].value = "0X0C";  // TONE_LEVEL
  EXPECT_EQ(WriteFunctionData(*r.transfer), OperationResult::Done);
  EXPECT_EQ(r.CommandsAfterConnect(), (std::vector<std::string>{"E", "F"}));
  EXPECT_EQ(r.rig->sim.Stored(), std::vector<char>{'E'});
  EXPECT_EQ(r.rig->sim.Memory()[0x21], 0x0C);
  unsigned sum = 0;
  for (int a = 0x20; a <= 0x2F; ++a) sum += r.rig->sim.Memory()[static_cast<size_t>(a)];
  // The sum runs over all 16 bytes, checksum at 0x2F included, and so must come out as 0 modulo
  // 256 whatever the edited value is.
  EXPECT_EQ(sum % 256, 0u);
  EXPECT_EQ(r.rig->sink.messages.back(), "ROM Write completed");
  EXPECT_EQ(r.rig->sink.waits, (std::vector<std::string>{"Programming the function data to Pager",
                                                         "Verifying the function data written into Pager"}));
}

// The first flag is the function area. The missing area is noticed before any command is sent, and
// the technician gets one notice.
TEST(WriteFunctionData, NoFunctionAreaSendsNothing) {
  OpRig r(MapAreas{false, true, true});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(WriteFunctionData(*r.transfer), OperationResult::Failed);
  EXPECT_TRUE(r.CommandsAfterConnect().empty());
  ASSERT_EQ(r.rig->screens.notices.size(), 1u);
  EXPECT_EQ(r.rig->screens.notices[0][0], "There Is No Section");
}

// Encoding comes before the first command, so an entry that cannot be encoded leaves the pager's
// memory as it was.
TEST(Writes, AnEncodingErrorSendsNothing) {
  for (auto op : {WriteFunctionData, WriteAllData}) {
    OpRig r;
    ASSERT_TRUE(r.ok);
    r.map.sections[kSlotFirstMenu].entries[0].valueSize = 0;  // no value buffer: the encoder refuses it
    EXPECT_EQ(op(*r.transfer), OperationResult::Failed);
    EXPECT_TRUE(r.CommandsAfterConnect().empty());
    EXPECT_TRUE(r.rig->screens.notices.empty());  // no failure window, only the encoder's message
    EXPECT_FALSE(r.rig->sink.messages.empty());
  }
}

// One row, used for both write operations unless allOnly is set. last is empty when the pager
// never received the command at all.
struct WriteFault {
  const char* fault;
  const char* text;
  bool timeOut;
  const char* last;  // the last command the pager saw: nothing is sent after a failure
  bool allOnly;      // a fault in an area only Write-All sends
};

TEST(Writes, FaultsGiveTheirFailureTexts) {
  // A bad answer to a write command or its end record gives the code-data text; trouble in a
  // read-back gives the reading or checksum text. The function area comes back as a single record,
  // so checksum@2 can only hit the read-back of 'G'. With lose@20 the fourth byte is 'E', so the
  // lost one is the 16th character of the first record.
  const WriteFault cases[] = {
      {"nak@E", "FAILED !! Cannot write code data", false, "E", false},
      {"nak@END", "FAILED !! Cannot write code data", false, "E", false},
      {"silent@E", "FAILED !! Cannot write code data", true, "E", false},
      {"garbage@E", "FAILED !! Cannot write code data", false, "E", false},
      {"lose@4", "FAILED !! Cannot write code data", true, "", false},     // the 'E' itself
      {"lose@20", "FAILED !! Cannot write code data", false, "E", false},  // inside a record
      {"checksum@1", "FAILED !! Check sum error", false, "F", false},
      {"drop@1", "FAILED !! Reading data error", false, "F", false},
      {"badchar@1", "FAILED !! Reading data error", false, "F", false},
      {"nak@F", "FAILED !! Reading data error", false, "F", false},
      {"silent@F", "FAILED !! Reading data error", true, "F", false},
      {"cut@F", "FAILED !! Reading data error", true, "F", false},
      {"garbage@F", "FAILED !! Reading data error", false, "F", false},
      {"flood@F", "FAILED !! Reading data error", false, "F", false},
      {"outside@1", "FAILED !! Reading data error", false, "F", false},
      {"nak@N", "FAILED !! Cannot write code data", false, "N", true},
      {"nak@G", "FAILED !! Cannot write code data", false, "G", true},
      {"silent@H", "FAILED !! Reading data error", true, "H", true},
      {"garbage@H", "FAILED !! Reading data error", false, "H", true},
      {"checksum@2", "FAILED !! Check sum error", false, "H", true},  // the first record of the read-back of 'G'
  };
  for (const WriteFault& tc : cases) {
    // Starting at 1 leaves out write-function for the rows whose area it does not send.
    for (int all = tc.allOnly ? 1 : 0; all < 2; ++all) {
      SCOPED_TRACE(std::string(tc.fault) + (all ? " write-all" : " write-function"));
      OpRig r({}, tc.fault);
      ASSERT_TRUE(r.ok);
      const uint64_t start = r.rig->clock.NowMs();
      EXPECT_EQ((all ? WriteAllData : WriteFunctionData)(*r.transfer), OperationResult::Failed);
      EXPECT_LE(r.rig->clock.NowMs() - start, kGivesUpWithinMs);
      EXPECT_EQ(r.rig->AuxTimeOuts() > 0, tc.timeOut);
      ASSERT_EQ(r.rig->screens.notices.size(), 1u);
      EXPECT_EQ(r.rig->screens.notices[0], (std::vector<std::string>{tc.text, "HIT ANY KEY !", "Return to ID set screen"}));
      const auto cmds = r.CommandsAfterConnect();
      // Write-all has to stop at the same command as write-function in the shared rows: a failure
      // in the function area keeps the later areas from being sent.
      EXPECT_EQ(cmds.empty() ? "" : cmds.back(), tc.last);
      EXPECT_EQ(r.rig->sink.openWaits, 0);
    }
  }
}

// Each area is read back before the next one is sent: 'F' checks 'E' and 'H' checks 'G'. 'N' has
// no read-back, so only this comparison with the simulator's memory covers it.
TEST(WriteAllData, SendsEveryAreaVerifyingFunctionAndPresetMessages) {
  OpRig r;
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(WriteAllData(*r.transfer), OperationResult::Done);
  EXPECT_EQ(r.CommandsAfterConnect(), (std::vector<std::string>{"E", "F", "N", "G", "H"}));
  EXPECT_EQ(r.rig->sim.Stored(), (std::vector<char>{'E', 'N', 'G'}));
  // Both ends are inclusive. The image is looked at after the call because the operation itself
  // fills it by encoding the map.
  for (auto [first, last] : {std::pair{0x20, 0x2F}, std::pair{0x40, 0x4F}, std::pair{0x50, 0x70}})
    for (int a = first; a <= last; ++a)
      EXPECT_EQ(r.rig->sim.Memory()[static_cast<size_t>(a)], r.image.rom[static_cast<size_t>(a)]) << a;
  EXPECT_EQ(r.rig->sink.messages.back(), "ROM Write completed");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.rig->sim.Memory()[0x50]), 5), "HELLO");
}

// An area missing from the map costs neither its write nor its read-back: 'N', 'G' and 'H' all
// disappear.
TEST(WriteAllData, OnlyDefinedAreas) {
  OpRig r(MapAreas{true, false, false});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(WriteAllData(*r.transfer), OperationResult::Done);
  EXPECT_EQ(r.CommandsAfterConnect(), (std::vector<std::string>{"E", "F"}));
}

// Verification on a scripted line. The pager answers 'F' with the whole area, or with
// only its first half: the bytes it leaves out hold exactly what the image holds there
// and must still not pass.
TEST(Verification, OnlyBytesThePagerSentBackPass) {
  const struct {
    const char* name;
    OperationResult (*op)(Transfer&);
    // 16 is the whole area, 0x20 to 0x2F; 8 stops at 0x27.
    int sentBack;  // bytes of the function area in the answer to 'F'
    OperationResult expected;
    // The two operations word the same failure differently, so the text is part of the row.
    const char* text;
  } cases[] = {
      {"write-function, whole area", WriteFunctionData, 16, OperationResult::Done, ""},
      {"write-function, half", WriteFunctionData, 8, OperationResult::Failed, "Data Verify Error !!"},
      {"write-all, half", WriteAllData, 8, OperationResult::Failed, "FAILED !! Data Verify error"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    OpRig r;
    ASSERT_TRUE(r.ok);
    RomImage image;
    // The answers must be queued before the operation runs, so the image it will send is worked
    // out here first, checksum byte included. Without the checksum even the whole-area row would
    // differ at 0x2F.
    ASSERT_EQ(EncodeForWrite(r.map, image, r.codec, 0, r.mapSink), EncodeResult::Encoded);
    StoreFunctionAreaChecksum(image);
    ScriptRig s;
    // Takes the map and the screens from the simulator rig but talks over the scripted line, so
    // notices are looked for in r and sent bytes in s.
    Transfer t{*s.link, r.rig->screens, r.map, image, r.codec, 0};
    s.script.Answer(kAck);  // 'E'
    s.script.Answer(kAck);  // its end record
    s.script.Answer(kAck);  // 'F'
    for (const std::string& rec : EncodeAreaRecords(image.rom, 0x20, 0x20 + tc.sentBack - 1, kMask))
      s.script.Answer(rec);
    s.script.Answer(kEndRecord);
    EXPECT_EQ(tc.op(t), tc.expected);
    if (tc.expected == OperationResult::Done) {
      EXPECT_TRUE(r.rig->screens.notices.empty());
    } else {
      ASSERT_EQ(r.rig->screens.notices.size(), 1u);
      EXPECT_EQ(r.rig->screens.notices[0][0], tc.text);
    }
  }
}

// Verifying an image against the pager on a scripted line: the PC sends nothing but
// the read command ('D'; no preset-message area here, so no 'H'), and every byte of
// ROM_AREA (0x00..0x7F) that differs, or that the pager did not send, is listed.
TEST(VerifyImage, ReadsOnlyAndListsEachDifference) {
  const struct {
    const char* name;
    // For address 0x41 the pager holds 65 * 5 + 1 = 326, cut to 0x46, and the file has 0x46 ^ 0x10
    // = 0x56.
    int changed;   // address where the file differs from the pager, -1 none
    int sentLast;  // last address the pager sends back
    OperationResult expected;
    // With nothing sent beyond 0x3F, the bytes 0x40 to 0x7F count as different, 0x40 of them,
    // although the expected image equals the pager's there.
    size_t differences;
  } cases[] = {
      {"same", -1, 0x7F, OperationResult::Done, 0},
      {"one byte", 0x41, 0x7F, OperationResult::Failed, 1},
      {"first half only", -1, 0x3F, OperationResult::Failed, 0x40},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    OpRig r(MapAreas{true, true, false});
    ASSERT_TRUE(r.ok);
    RomImage pager;
    for (size_t i = 0; i < pager.rom.size(); ++i) pager.rom[i] = static_cast<uint8_t>(i * 5 + 1);
    RomImage expected = pager;
    if (tc.changed >= 0) expected.rom[static_cast<size_t>(tc.changed)] ^= 0x10;
    ScriptRig s;
    // A mark to show that verifying leaves the Transfer's own image alone: what the pager sends is
    // compared with expected and must not end up here.
    r.image.rom.fill(0x77);
    Transfer t{*s.link, r.rig->screens, r.map, r.image, r.codec, 0};
    s.script.Answer(kAck);
    for (const std::string& rec : EncodeAreaRecords(pager.rom, 0x00, tc.sentLast, kMask)) s.script.Answer(rec);
    s.script.Answer(kEndRecord);
    std::vector<ImageDifference> differences;
    EXPECT_EQ(VerifyImage(t, expected, &differences), tc.expected);
    // The single letter is the whole output, so no write command or record went out.
    EXPECT_EQ(s.script.output, std::vector<uint8_t>{'D'});
    EXPECT_EQ(differences.size(), tc.differences);
    // The size is checked again because EXPECT_EQ lets the test go on, and indexing an empty list
    // would be undefined.
    if (tc.changed >= 0 && differences.size() == 1) {
      EXPECT_EQ(differences[0].address, tc.changed);
      EXPECT_EQ(differences[0].expected, static_cast<uint8_t>((tc.changed * 5 + 1) ^ 0x10));
      EXPECT_EQ(differences[0].pager, static_cast<uint8_t>(tc.changed * 5 + 1));
    }
    if (tc.expected == OperationResult::Done) {
      EXPECT_TRUE(r.rig->screens.notices.empty());
      EXPECT_EQ(s.sink.messages, std::vector<std::string>{"Successful"});
    } else {
      ASSERT_EQ(r.rig->screens.notices.size(), 1u);
      EXPECT_EQ(r.rig->screens.notices[0][0], "FAILED !! Data Verify error");
    }
    EXPECT_TRUE(std::all_of(r.image.rom.begin(), r.image.rom.end(), [](uint8_t b) { return b == 0x77; }));
  }
}

}  // namespace
}  // namespace korv::test
