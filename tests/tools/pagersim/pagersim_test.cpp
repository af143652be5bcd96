/*
 * Drives a simulated pager from the PC side of a serial link and checks what comes back: single
 * answer bytes, framed identifications, area records, and the pager's memory afterwards. A test in
 * the Sim fixture first calls Start, which builds a fresh rig from a config, then either walks the
 * handshake by hand with Exchange or lets Connect do it, and only then sends read, write or
 * password commands. Faults are written as short texts in the config and make the simulated pager
 * misbehave at a chosen point. The last tests need no rig: they check the parsing of fault texts,
 * the config made from a ROM map, and the default memory encoded from one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/image/image.h"
#include "model/rommap/reader.h"
#include "model/rommap/rommap.h"
#include "tests/link/line/fixtures.h"

namespace korv {
namespace {

using test::ReadArea;
using test::Readback;
using test::SimRig;
using test::SmallPager;
using test::WriteArea;

// Widened to int because Exchange hands its answer back as ints. A plain char may be signed, so
// this suits ASCII texts; a character above 0x7F could turn negative and would not equal the
// received byte.
std::vector<int> Bytes(std::string_view s) { return std::vector<int>(s.begin(), s.end()); }
std::vector<uint8_t> Send(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Starts from the small pager and appends the parsed faults in the order given. The check is an
// EXPECT because ASSERT macros return without a value and so cannot be used in a function that
// returns one; the parser's reason is printed when a text is refused.
PagerSimConfig With(std::initializer_list<std::string_view> faults) {
  PagerSimConfig c = SmallPager();
  for (std::string_view f : faults) {
    Fault fault;
    std::string why;
    EXPECT_TRUE(ParseFault(f, &fault, &why)) << why;
    c.faults.push_back(fault);
  }
  return c;
}

// Image bytes of an area as the records brought them.
std::vector<uint8_t> Unscrambled(const Readback& r, uint8_t mask) {
  std::vector<uint8_t> out;
  for (const Record& rec : r.records)
    for (size_t i = 0; i < rec.count; ++i) out.push_back(Scramble(rec.wire[i], mask));
  return out;
}

// Shared base of the link tests. Start may be called several times in one test, and each call
// gives a pager with the config's memory and unspent faults.
struct Sim : ::testing::Test {
  void Start(PagerSimConfig config, LinkOptions options = {}) {
    // Set after the caller's options have come in, so a byteDelayMs passed to Start has no effect.
    options.byteDelayMs = 0;
    rig = std::make_unique<SimRig>(std::move(config), options);
    // A failed ASSERT returns from Start only, not from the test that called it.
    ASSERT_TRUE(rig->Open());
  }
  // Replaced by each Start: the new rig is built first, then the old one is destroyed. References
  // taken into the old rig, such as one to its memory, must not be used after the next Start.
  std::unique_ptr<SimRig> rig;
};

// Both identification queries are answered before the model code has been accepted, as four
// characters between STX and ETX. The model query only reports the code, 0x31; the PC has to send
// that code back before the pager counts as connected.
TEST_F(Sim, IdentificationAnswers) {
  PagerSimConfig c = SmallPager();
  c.cpuId = {'A', '1', 'B', '2'};
  c.partId = {'Z', 'Z', '0', '1'};
  Start(c);
  EXPECT_EQ(rig->Exchange({kStx}, 1), std::vector<int>{kAck});
  EXPECT_EQ(rig->Exchange({kCmdCpuId}, 6), (std::vector<int>{kStx, 'A', '1', 'B', '2', kEtx}));
  EXPECT_EQ(rig->Exchange({kCmdPartId}, 6), (std::vector<int>{kStx, 'Z', 'Z', '0', '1', kEtx}));
  EXPECT_EQ(rig->Exchange({kCmdModelCode}, 1), std::vector<int>{0x31});
  EXPECT_EQ(rig->Exchange({0x31}, 1), std::vector<int>{kAck});
  EXPECT_TRUE(rig->sim.Connected());
  EXPECT_TRUE(rig->sink.messages.empty());
}

// The same handshake under four pager states; only an ACK to the model code leaves the pager
// connected.
TEST_F(Sim, ModelCodeAnswers) {
  struct Case {
    const char* name;
    bool locked, password;
    uint8_t code;
    int answer;
    bool connected;
  } cases[] = {
      {"accepted", false, false, 0x31, kAck, true},
      {"other model", false, false, 0x32, kNak, false},
      {"locked", true, false, 0x31, kAnsLocked, false},
      {"password wanted", false, true, 0x31, kAnsPasswordWanted, false},
  };
  for (const Case& k : cases) {
    PagerSimConfig c = SmallPager();
    c.locked = k.locked;
    c.hasPassword = k.password;
    // Filled in for every row, yet only the row with hasPassword set is asked for it: the flag
    // decides, not the presence of four characters.
    c.password = {'1', '2', '3', '4'};
    Start(c);
    rig->Exchange({kStx}, 1);
    EXPECT_EQ(rig->Exchange({kCmdModelCode}, 1), std::vector<int>{0x31}) << k.name;
    EXPECT_EQ(rig->Exchange({k.code}, 1), std::vector<int>{k.answer}) << k.name;
    EXPECT_EQ(rig->sim.Connected(), k.connected) << k.name;
  }
}

// The query is optional: a PC that already knows the code may send it straight after the STX.
TEST_F(Sim, ModelCodeWithoutTheQuery) {
  Start(SmallPager());
  rig->Exchange({kStx}, 1);
  EXPECT_EQ(rig->Exchange({0x31}, 1), std::vector<int>{kAck});
}

// A model without the model query may have 'A' itself as its code.
TEST_F(Sim, ModelCodeThatIsAQueryLetter) {
  // With the query switched off, its letter must be taken as an ordinary byte and compared with
  // the model code; otherwise the pager would answer with its code instead of ACK. The second half
  // does the same with the CPU query's letter. Start takes the config by value, so c can be
  // changed and used again.
  PagerSimConfig c = SmallPager();
  c.modelCode = kCmdModelCode;
  c.modelQuery = false;
  c.cpuIdQuery = false;
  Start(c);
  rig->Exchange({kStx}, 1);
  EXPECT_EQ(rig->Exchange({kCmdModelCode}, 1), std::vector<int>{kAck});
  c.modelCode = kCmdCpuId;
  Start(c);
  rig->Exchange({kStx}, 1);
  EXPECT_EQ(rig->Exchange({kCmdCpuId}, 1), std::vector<int>{kAck});
}

// A password frame is six bytes: STX, four characters, ETX. A refused frame, whether its
// characters or its end is wrong, leaves the pager waiting for another, so the third attempt
// succeeds without a new STX and model code.
TEST_F(Sim, PasswordFrameAtConnection) {
  PagerSimConfig c = SmallPager();
  c.hasPassword = true;
  c.password = {'4', '7', '1', '1'};
  Start(c);
  rig->Exchange({kStx}, 1);
  ASSERT_EQ(rig->Exchange({0x31}, 1), std::vector<int>{kAnsPasswordWanted});
  EXPECT_EQ(rig->Exchange({kStx, '0', '0', '0', '0', kEtx}, 1), std::vector<int>{kNak});
  EXPECT_EQ(rig->Exchange({kStx, '4', '7', '1', '1', 'x'}, 1), std::vector<int>{kNak});  // no ETX
  EXPECT_FALSE(rig->sim.Connected());
  EXPECT_EQ(rig->Exchange({kStx, '4', '7', '1', '1', kEtx}, 1), std::vector<int>{kAck});
  EXPECT_TRUE(rig->sim.Connected());
}

// STX is both the connect byte and the first byte of a password frame, so here it could begin
// either. The pager must still answer it with ACK when nothing follows, or a PC that gave up could
// not get back in. The empty sink shows that no receive timed out on the way.
TEST_F(Sim, LoneStxWhileAwaitingThePasswordStartsOver) {
  PagerSimConfig c = SmallPager();
  c.hasPassword = true;
  Start(c);
  rig->Exchange({kStx}, 1);
  ASSERT_EQ(rig->Exchange({0x31}, 1), std::vector<int>{kAnsPasswordWanted});
  // The PC gave up on the password and connects anew.
  EXPECT_EQ(rig->Exchange({kStx}, 1), std::vector<int>{kAck});
  EXPECT_TRUE(rig->sink.messages.empty());
}

TEST_F(Sim, ReadCommandsSendTheirAreas) {
  struct Case {
    uint8_t command;
    int first, last;
    size_t records;
  } cases[] = {{kCmdReadAll, 0x00, 0x7F, 8}, {kCmdReadPreform, 0x50, 0x70, 3}, {kCmdReadFunction, 0x20, 0x2F, 1}};
  for (const Case& k : cases) {
    Start(SmallPager());
    ASSERT_TRUE(rig->Connect());
    const Readback r = ReadArea(rig->link, k.command);
    EXPECT_EQ(r.ack, kAck);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.records.size(), k.records);
    const auto& mem = rig->sim.Memory();
    // The last address belongs to the area, hence the + 1 for the end iterator.
    EXPECT_EQ(Unscrambled(r, 0x5A), std::vector<uint8_t>(mem.begin() + k.first, mem.begin() + k.last + 1));
    EXPECT_EQ(r.records.front().address, k.first);
    EXPECT_EQ(rig->port.dropped, 0u);
  }
}

// An undefined area is not an error for a read: the command still gets its ACK, and the end record
// follows at once. Writing to an undefined area is refused instead, as a later test checks.
TEST_F(Sim, PresetReadWithoutThatAreaSendsOnlyTheEndRecord) {
  PagerSimConfig c = SmallPager();
  c.areas.preform = {};
  Start(c);
  ASSERT_TRUE(rig->Connect());
  const Readback r = ReadArea(rig->link, kCmdReadPreform);
  EXPECT_EQ(r.ack, kAck);
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(r.records.empty());
}

TEST_F(Sim, AnswersArePacedAtTheLineRate) {
  PagerSimConfig slow = SmallPager();
  slow.line.bitRate = 1200;
  Start(slow);
  ASSERT_TRUE(rig->Connect());
  uint64_t t0 = rig->clock.NowMs();
  ASSERT_TRUE(ReadArea(rig->link, kCmdReadAll).ended);
  const uint64_t slowMs = rig->clock.NowMs() - t0;
  // ACK, 8 records of 45 characters and the end record of 13, 10 bits each at 1200 bit/s.
  EXPECT_NEAR(static_cast<double>(slowMs), 374 * 10 * 1000.0 / 1200, 15);

  PagerSimConfig fast = SmallPager();
  // The pace can be set apart from the line settings, which stay as they were. At 115200 bit/s the
  // same 3740 bits take about 32.5 ms, just under the limit of 40 below.
  fast.paceBitRate = 115200;
  Start(fast);
  ASSERT_TRUE(rig->Connect());
  t0 = rig->clock.NowMs();
  ASSERT_TRUE(ReadArea(rig->link, kCmdReadAll).ended);
  EXPECT_LT(rig->clock.NowMs() - t0, 40u);
}

// The pager gets the command, but the port closes before the answer is read. After reopening,
// nothing of that answer may turn up, since a late byte would be taken for the reply to the next
// command. The final STX shows that the pager itself still responds.
TEST_F(Sim, AnswersWhileThePortIsClosedAreLost) {
  Start(SmallPager());
  ASSERT_TRUE(rig->Connect());
  SendByte(rig->link, kCmdReadAll);
  CloseLink(rig->link);
  rig->clock.WaitMs(2000);
  ASSERT_TRUE(rig->Open());
  rig->link.options.receiveTries = 10;
  EXPECT_EQ(ReceiveByte(rig->link), std::nullopt);
  EXPECT_EQ(rig->Exchange({kStx}, 1), std::vector<int>{kAck});
}

// Without a connection a read command meets silence, not NAK. This holds before the first STX and
// again after a refused model code. The small receiveTries keeps those receives short.
TEST_F(Sim, ReadCommandsNeedAConnection) {
  Start(SmallPager());
  rig->link.options.receiveTries = 20;
  EXPECT_EQ(ReadArea(rig->link, kCmdReadAll).ack, std::nullopt);
  rig->Exchange({kStx}, 1);
  EXPECT_EQ(rig->Exchange({0x32}, 1), std::vector<int>{kNak});
  EXPECT_EQ(ReadArea(rig->link, kCmdReadAll).ack, std::nullopt);
}

// 15 bytes summing to 0x634 need 0xCC in the function area's last byte.
std::array<uint8_t, kRomSize> FunctionExample(uint8_t last) {
  std::array<uint8_t, kRomSize> image{};
  image.fill(0xFF);
  // Fourteen bytes of 0x69 at 0x20 to 0x2D give 0x5BE, and 0x76 at 0x2E makes 0x634. Its low byte
  // 0x34 plus 0xCC is 0x100, so with the right last byte the area sums to zero in its low eight
  // bits.
  for (int a = 0x20; a < 0x2E; ++a) image[a] = 0x69;
  image[0x2E] = 0x76;
  image[0x2F] = last;
  return image;
}

TEST_F(Sim, FunctionAreaIsStoredOnlyWithItsChecksumByte) {
  RomImage check;
  // The last byte is 0 here, so it adds nothing to the sum whether or not it is counted.
  check.rom = FunctionExample(0);
  check.areas = SmallPager().areas;
  ASSERT_EQ(FunctionAreaChecksum(check), 0xCC);

  Start(SmallPager());
  ASSERT_TRUE(rig->Connect());
  // A copy, not a reference, so that it keeps the old contents while the pager is written to.
  const auto before = rig->sim.Memory();
  // 0xCD is one too high. The whole memory must stay as it was, so the pager may store nothing
  // until the complete area has been checked.
  EXPECT_EQ(WriteArea(rig->link, kCmdWriteFunction, FunctionExample(0xCD), 0x20, 0x2F, 0x5A), kNak);
  EXPECT_EQ(rig->sim.Memory(), before);
  EXPECT_EQ(WriteArea(rig->link, kCmdWriteFunction, FunctionExample(0xCC), 0x20, 0x2F, 0x5A), kAck);
  EXPECT_EQ(rig->sim.Memory()[0x2F], 0xCC);
  EXPECT_EQ(rig->sim.Memory()[0x2E], 0x76);
  // The image holds 0xFF at 0x30, but the write ends at 0x2F, so the byte behind the area keeps
  // its old value.
  EXPECT_EQ(rig->sim.Memory()[0x30], before[0x30]);
  // One entry for two attempts: the refused write is not listed.
  EXPECT_EQ(rig->sim.Stored(), std::vector<char>{'E'});
  // and reads back the same
  const Readback r = ReadArea(rig->link, kCmdReadFunction);
  const auto expect = FunctionExample(0xCC);
  EXPECT_EQ(Unscrambled(r, 0x5A), std::vector<uint8_t>(expect.begin() + 0x20, expect.begin() + 0x30));
}

// A correct record goes ahead of the faulty one in every case. The NAK is therefore due to the
// second record, and the unchanged memory shows that the good record was not kept on its own. The
// refusal arrives only after the end record.
TEST_F(Sim, ReceivedAreasAreRefusedWhenARecordIsWrong) {
  const std::string good = EncodeDataRecord(0x40, std::vector<uint8_t>(16, 0x11), 0x5A);
  std::string badSum = good;
  // The last two characters are the line end, so the third from the end is the last checksum
  // digit. Turning '0' into '1' and anything else into '0' makes sure that it changes.
  badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
  std::string badChar = good;
  badChar[10] = 'q';
  const struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"wrong checksum", badSum},
      {"bad character", badChar},
      {"outside the user area", EncodeDataRecord(0x48, std::vector<uint8_t>(16, 0x11), 0x5A)},
      {"outside the image", EncodeDataRecord(0x1F8, std::vector<uint8_t>(16, 0x11), 0x5A)},
      {"missing line end", good.substr(0, good.size() - 2)},
  };
  for (const Case& k : cases) {
    Start(SmallPager());
    ASSERT_TRUE(rig->Connect());
    const auto before = rig->sim.Memory();
    SendByte(rig->link, kCmdWriteUser);
    ASSERT_EQ(ReceiveByte(rig->link), kAck);
    SendBytes(rig->link, good);
    SendBytes(rig->link, k.record);
    SendBytes(rig->link, kEndRecord);
    EXPECT_EQ(ReceiveByte(rig->link), kNak) << k.name;
    EXPECT_EQ(rig->sim.Memory(), before) << k.name;
    EXPECT_TRUE(rig->sim.Stored().empty()) << k.name;
  }
}

TEST_F(Sim, UserAndPresetAreasAreStored) {
  Start(SmallPager());
  ASSERT_TRUE(rig->Connect());
  std::array<uint8_t, kRomSize> image{};
  // Gives each address from 0x40 to 0x70 a different value, for example 0xE0 at 0x40 and 0xF0 at
  // 0x50, so bytes stored at the wrong place are noticed.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xA0 ^ i);
  // The last byte, 0xEF, is not the value that would bring this area's sum to zero, and the write
  // is still accepted: the checksum byte is a rule of the function area.
  EXPECT_EQ(WriteArea(rig->link, kCmdWriteUser, image, 0x40, 0x4F, 0x5A), kAck);
  EXPECT_EQ(WriteArea(rig->link, kCmdWritePreform, image, 0x50, 0x70, 0x5A), kAck);
  const auto& mem = rig->sim.Memory();
  // The two areas touch, so one comparison from 0x40 up to but not including 0x71 covers both.
  EXPECT_TRUE(std::equal(image.begin() + 0x40, image.begin() + 0x71, mem.begin() + 0x40));
  EXPECT_EQ(rig->sim.Stored(), (std::vector<char>{'N', 'G'}));
}

TEST_F(Sim, WritingAnUndefinedAreaIsRefused) {
  PagerSimConfig c = SmallPager();
  c.areas.function = {};
  Start(c);
  ASSERT_TRUE(rig->Connect());
  SendByte(rig->link, kCmdWriteFunction);
  // The NAK answers the command itself, before any record is sent.
  EXPECT_EQ(ReceiveByte(rig->link), kNak);
}

// A new password must arrive twice. The first frame is answered with the password-wanted byte,
// which here asks for the confirmation, and only a matching second frame stores it. After a
// mismatch the old password stays in force and the pager still takes the next command.
TEST_F(Sim, NewPassword) {
  Start(SmallPager());
  ASSERT_TRUE(rig->Connect());
  EXPECT_EQ(rig->Exchange({kCmdNewPassword}, 1), std::vector<int>{kAck});
  EXPECT_EQ(rig->Exchange({kStx, 'A', 'B', 'C', 'D', kEtx}, 1), std::vector<int>{kAnsPasswordWanted});
  EXPECT_EQ(rig->Exchange({kStx, 'A', 'B', 'C', 'D', kEtx}, 1), std::vector<int>{kAck});
  EXPECT_TRUE(rig->sim.HasPassword());
  EXPECT_EQ(rig->sim.Password(), (std::array<uint8_t, 4>{'A', 'B', 'C', 'D'}));
  // The next connection asks for it.
  rig->Exchange({kStx}, 1);
  EXPECT_EQ(rig->Exchange({0x31}, 1), std::vector<int>{kAnsPasswordWanted});
  EXPECT_EQ(rig->Exchange({kStx, 'A', 'B', 'C', 'D', kEtx}, 1), std::vector<int>{kAck});
  // A different confirmation is refused; four 0xFF bytes clear it.
  rig->Exchange({kCmdNewPassword}, 1);
  rig->Exchange({kStx, '1', '1', '1', '1', kEtx}, 1);
  EXPECT_EQ(rig->Exchange({kStx, '2', '2', '2', '2', kEtx}, 1), std::vector<int>{kNak});
  EXPECT_EQ(rig->sim.Password(), (std::array<uint8_t, 4>{'A', 'B', 'C', 'D'}));
  rig->Exchange({kCmdNewPassword}, 1);
  rig->Exchange({kStx, 0xFF, 0xFF, 0xFF, 0xFF, kEtx}, 1);
  EXPECT_EQ(rig->Exchange({kStx, 0xFF, 0xFF, 0xFF, 0xFF, kEtx}, 1), std::vector<int>{kAck});
  EXPECT_FALSE(rig->sim.HasPassword());
}

// The reader behaves like a modem between PC and pager: it takes AT commands while off line and
// passes bytes to the pager once CONNECT has come. Only the configured number leads to the pager.
// Answer lengths include the line ends on both sides, so CONNECT is 7 + 4 = 11 characters.
TEST_F(Sim, ReaderDialogue) {
  PagerSimConfig c = SmallPager();
  c.reader = true;
  c.dialNumber = "654321";
  Start(c);
  rig->link.options.receiveTries = 50;
  EXPECT_EQ(rig->Exchange(Send("ATD111111\r"), 14), Bytes("\r\nNO CARRIER\r\n"));
  EXPECT_EQ(rig->Exchange({kStx}, 1), std::vector<int>{});  // off line: the pager is out of reach
  // The unanswered STX has left a time-out message; clearing it lets the last check of this test
  // cover the successful dialogue alone.
  rig->sink.messages.clear();
  EXPECT_EQ(rig->Exchange(Send("AT&F\r"), 6), Bytes("\r\nOK\r\n"));
  EXPECT_EQ(rig->Exchange(Send("ATD654321\r"), 11), Bytes("\r\nCONNECT\r\n"));
  ASSERT_TRUE(rig->Connect());
  EXPECT_TRUE(ReadArea(rig->link, kCmdReadFunction).ended);
  // Escape with its guard times, then hang up.
  rig->clock.WaitMs(1500);
  SendBytes(rig->link, std::string_view("+++"));
  rig->clock.WaitMs(1500);
  uint8_t ok[6] = {};
  ASSERT_EQ(ReceiveBytes(rig->link, ok, 6), ReceiveResult::Received);
  EXPECT_EQ(std::string(ok, ok + 6), "\r\nOK\r\n");
  EXPECT_EQ(rig->Exchange(Send("ATH0\r"), 6), Bytes("\r\nOK\r\n"));
  EXPECT_TRUE(rig->sink.messages.empty());
}

TEST_F(Sim, PlusesWithoutTheGuardTimeReachThePager) {
  PagerSimConfig c = SmallPager();
  c.reader = true;
  Start(c);
  rig->link.options.receiveTries = 50;
  ASSERT_EQ(rig->Exchange(Send("ATD123456\r"), 11), Bytes("\r\nCONNECT\r\n"));
  ASSERT_TRUE(rig->Connect());
  SendBytes(rig->link, std::string_view("+++"));
  SendByte(rig->link, kCmdReadFunction);  // breaks the escape; the pluses go on
  // The first byte back is the ACK of the read command, so the pager gave no answer to the three
  // pluses.
  EXPECT_EQ(ReceiveByte(rig->link), kAck);
}

// Each fault as the PC sees it; none of them leaves the PC waiting for ever.
TEST_F(Sim, RecordFaults) {
  struct Case {
    const char* fault;
    size_t goodRecords;
    RecordReader::Result failure;
  } cases[] = {
      {"checksum", 0, RecordReader::kBadChecksum},
      {"checksum@3", 2, RecordReader::kBadChecksum},
      {"badchar@2", 1, RecordReader::kBadCharacter},
      {"drop", 0, RecordReader::kBadCharacter},
  };
  for (const Case& k : cases) {
    Start(With({k.fault}));
    ASSERT_TRUE(rig->Connect());
    const Readback r = ReadArea(rig->link, kCmdReadAll);
    EXPECT_EQ(r.records.size(), k.goodRecords) << k.fault;
    EXPECT_EQ(r.failure, k.failure) << k.fault;
    // the fault is spent: once the rest of the answer has passed, the next read is clean
    rig->clock.WaitMs(1000);
    FlushReceive(rig->link);
    EXPECT_TRUE(ReadArea(rig->link, kCmdReadAll).ended) << k.fault;
  }
}

// The record stays well formed and the read runs to its end, so only a range check on the PC side
// can catch it. Its last byte lands exactly on kRomSize, one past the highest valid address.
TEST_F(Sim, RecordOutsideTheImage) {
  Start(With({"outside@2"}));
  ASSERT_TRUE(rig->Connect());
  const Readback r = ReadArea(rig->link, kCmdReadAll);
  ASSERT_TRUE(r.ended);
  ASSERT_EQ(r.records.size(), 8u);
  EXPECT_TRUE(r.records[0].FitsIn(0, kRomSize - 1));
  EXPECT_FALSE(r.records[1].FitsIn(0, kRomSize - 1));
  EXPECT_EQ(r.records[1].address + r.records[1].count - 1, kRomSize);
}

TEST_F(Sim, SilentPagerTimesOutEveryReceive) {
  Start(With({"silent@D"}));
  rig->link.options.receiveTries = 100;
  ASSERT_TRUE(rig->Connect());
  EXPECT_EQ(ReadArea(rig->link, kCmdReadAll).ack, std::nullopt);
  // The silence lasts: even a new STX gets no answer. That makes two failed receives, and so two
  // time-out messages.
  EXPECT_EQ(rig->Exchange({kStx}, 1), std::vector<int>{});
  EXPECT_EQ(rig->sink.messages, (std::vector<std::string>(2, std::string(kTextAuxTimeOut))));
}

TEST_F(Sim, SilenceAfterIdentificationCommands) {
  for (const char* fault : {"silent@M", "silent@O", "silent@A", "silent@STX", "silent@MODEL"}) {
    Start(With({fault}));
    rig->link.options.receiveTries = 30;
    std::vector<int> got;
    // The sequence is sent to the end whatever comes back. The two identification queries wait for
    // a six-byte frame, the others for one byte. With silent@MODEL only the last step goes
    // unanswered, and that is enough to prevent a connection.
    for (uint8_t b : {kStx, kCmdCpuId, kCmdPartId, kCmdModelCode, uint8_t{0x31}})
      for (int x : rig->Exchange({b}, b == kCmdCpuId || b == kCmdPartId ? 6 : 1)) got.push_back(x);
    EXPECT_FALSE(rig->sim.Connected()) << fault;
    EXPECT_FALSE(rig->sink.messages.empty()) << fault;
  }
}

// Half of the 374-character answer takes in the ACK and four records, 1 + 4 * 45 = 181 characters,
// but not a whole fifth. The six-byte identification frame is cut to three in the same way.
TEST_F(Sim, HalfAnswerThenSilence) {
  Start(With({"cut@D"}));
  rig->link.options.receiveTries = 100;
  ASSERT_TRUE(rig->Connect());
  const Readback r = ReadArea(rig->link, kCmdReadAll);
  EXPECT_EQ(r.ack, kAck);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.records.size(), 4u);
  // A single message, so the PC side gave up after the first receive that timed out.
  EXPECT_EQ(rig->sink.messages, std::vector<std::string>{std::string(kTextAuxTimeOut)});

  Start(With({"cut@M"}));
  rig->link.options.receiveTries = 100;
  rig->Exchange({kStx}, 1);
  EXPECT_EQ(rig->Exchange({kCmdCpuId}, 6), (std::vector<int>{kStx, 'C', 'P'}));
}

// Bytes are sent by hand because a refused STX or model code would make Connect fail.
TEST_F(Sim, NakInsteadOfAck) {
  struct Case {
    const char* fault;
    std::vector<uint8_t> before;  // what brings the pager to the point
    std::vector<uint8_t> send;
  } cases[] = {
      {"nak@STX", {}, {kStx}},
      {"nak@MODEL", {kStx}, {0x31}},
      {"nak@D", {kStx, 0x31}, {kCmdReadAll}},
      {"nak@E", {kStx, 0x31}, {kCmdWriteFunction}},
      {"nak@B", {kStx, 0x31}, {kCmdNewPassword}},
  };
  for (const Case& k : cases) {
    Start(With({k.fault}));
    for (uint8_t b : k.before) rig->Exchange({b}, 1);
    EXPECT_EQ(rig->Exchange(k.send, 1), std::vector<int>{kNak}) << k.fault;
  }
}

// The area is valid, with the right last byte 0xCC, so the NAK comes from the fault alone. Memory
// must agree with the answer: what is refused is not stored.
TEST_F(Sim, NakAfterAReceivedArea) {
  Start(With({"nak@END"}));
  ASSERT_TRUE(rig->Connect());
  const auto before = rig->sim.Memory();
  EXPECT_EQ(WriteArea(rig->link, kCmdWriteFunction, FunctionExample(0xCC), 0x20, 0x2F, 0x5A), kNak);
  EXPECT_EQ(rig->sim.Memory(), before);
}

// The fault works once. The pager goes on waiting for a password, so the same frame is accepted
// the second time.
TEST_F(Sim, NakToTheRightPassword) {
  PagerSimConfig c = With({"nak@PASSWORD"});
  c.hasPassword = true;
  c.password = {'1', '2', '3', '4'};
  Start(c);
  rig->Exchange({kStx}, 1);
  rig->Exchange({0x31}, 1);
  EXPECT_EQ(rig->Exchange({kStx, '1', '2', '3', '4', kEtx}, 1), std::vector<int>{kNak});
  EXPECT_EQ(rig->Exchange({kStx, '1', '2', '3', '4', kEtx}, 1), std::vector<int>{kAck});
}

TEST_F(Sim, GarbageAndEndlessAnswersEndOnThePcSide) {
  Start(With({"garbage@D"}));
  ASSERT_TRUE(rig->Connect());
  const Readback g = ReadArea(rig->link, kCmdReadAll);
  // The two checks together mean that some byte came and that it was not an ACK, which sets
  // garbage apart from silence.
  EXPECT_NE(g.ack, kAck);
  EXPECT_NE(g.ack, std::nullopt);

  Start(With({"flood@D"}));
  ASSERT_TRUE(rig->Connect());
  // The third argument is the most records to take. The area itself fills only 8, so reaching 200
  // without an end record shows that the pager would go on.
  const Readback f = ReadArea(rig->link, kCmdReadAll, 200);
  EXPECT_EQ(f.records.size(), 200u);  // still coming: only a limit on the PC side ends it
  EXPECT_FALSE(f.ended);
}

TEST_F(Sim, ByteLostOnTheWayToThePager) {
  // STX, 'A', the model code, then 'E' and the first characters of the first record.
  Start(With({"lose@8"}));
  ASSERT_TRUE(rig->Connect());
  const auto before = rig->sim.Memory();
  EXPECT_EQ(WriteArea(rig->link, kCmdWriteFunction, FunctionExample(0xCC), 0x20, 0x2F, 0x5A), kNak);
  EXPECT_EQ(rig->sim.Memory(), before);
  EXPECT_EQ(WriteArea(rig->link, kCmdWriteFunction, FunctionExample(0xCC), 0x20, 0x2F, 0x5A), kAck);
}

// Changes what the model query reports while the pager expects 0x31. The plain fault yields 0x32;
// a value after '@' is read as hexadecimal.
TEST_F(Sim, WrongModelCode) {
  for (auto [fault, code] : {std::pair{"model", 0x32}, std::pair{"model@7F", 0x7F}}) {
    Start(With({fault}));
    rig->Exchange({kStx}, 1);
    EXPECT_EQ(rig->Exchange({kCmdModelCode}, 1), std::vector<int>{code}) << fault;
  }
}

// Commands are matched without regard to case and kept in capitals. Ordinals start at 1, so drop@0
// is refused; silent needs a command; and model@100 is refused because 0x100 does not fit in a
// byte.
TEST(PagerSimFaults, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    FaultKind kind;
    int ordinal;
    const char* command;
  } cases[] = {
      {"checksum", true, FaultKind::kChecksum, 1, ""}, {"drop@4", true, FaultKind::kDrop, 4, ""},
      {"badchar@1", true, FaultKind::kBadChar, 1, ""}, {"outside@2", true, FaultKind::kOutside, 2, ""},
      {"silent@d", true, FaultKind::kSilent, 1, "D"},  {"nak@END", true, FaultKind::kNakForAck, 1, "END"},
      {"cut@F", true, FaultKind::kCut, 1, "F"},        {"garbage@STX", true, FaultKind::kGarbage, 1, "STX"},
      {"flood@H", true, FaultKind::kFlood, 1, "H"},    {"model", true, FaultKind::kWrongModel, 1, ""},
      {"silent", false, {}, 0, ""},                    {"nak@Q", false, {}, 0, ""},
      {"drop@0", false, {}, 0, ""},                    {"drop@x", false, {}, 0, ""},
      {"model@100", false, {}, 0, ""},                 {"smoke", false, {}, 0, ""},
      {"lose@12", true, FaultKind::kLose, 12, ""},
  };
  for (const Case& c : cases) {
    Fault f;
    std::string why;
    ASSERT_EQ(ParseFault(c.text, &f, &why), c.ok) << c.text;
    // Refused rows only have to give a reason; their kind, ordinal and command columns are not
    // compared.
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(f.kind, c.kind) << c.text;
    EXPECT_EQ(f.ordinal, c.ordinal) << c.text;
    EXPECT_EQ(f.command, c.command) << c.text;
  }
}

TEST(PagerSimConfigFromMap, TakesModelLineAndAreas) {
  RomMap map;
  // Names carry their quotes in the map but are asked for without them. Codes may be hexadecimal
  // or decimal, and the unreadable third one must not stop the other two from being used.
  map.models = {{"\"PAGER ONE\"", "0x31"}, {"\"PAGER TWO\"", "51"}, {"\"BROKEN\"", "zz"}};
  map.line = LineSettings{4800, 2, 7, 1};
  map.romArea = {0, 0xFF};
  map.functionArea = {0x10, 0x1F};
  map.functionAreaFlag = 2;
  PagerSimConfig c;
  std::string why;
  ASSERT_TRUE(ConfigFromMap(map, "PAGER TWO", &c, &why)) << why;
  EXPECT_EQ(c.modelCode, 51);
  EXPECT_EQ(c.line.bitRate, 4800);
  EXPECT_EQ(c.line.parity, kParityEven);
  EXPECT_EQ(c.line.dataBits, 7);
  EXPECT_TRUE(c.areas.function.defined);
  EXPECT_EQ(c.areas.function.last, 0x1F);
  // Memory starts out as 0xFF; the defaults are encoded by a separate step.
  EXPECT_EQ(c.memory[0x10], 0xFF);
  EXPECT_TRUE(c.modelQuery);
  EXPECT_FALSE(c.cpuIdQuery);
  EXPECT_FALSE(c.partIdQuery);
  map.Variant2 = true;
  map.sections[kSlotExtra].kind = kSlotKindListed;
  map.sections[kSlotExtra].entries.resize(1);
  map.sections[kSlotExtra].entries[0].key = "RECEIPT_PART";
  ASSERT_TRUE(ConfigFromMap(map, "PAGER ONE", &c, &why)) << why;
  EXPECT_FALSE(c.modelQuery);
  EXPECT_TRUE(c.partIdQuery);
  EXPECT_FALSE(ConfigFromMap(map, "PAGER THREE", &c, &why));
  EXPECT_FALSE(ConfigFromMap(map, "BROKEN", &c, &why));
  // The reason must quote the text that could not be read, so the bad map entry can be found.
  EXPECT_NE(why.find("zz"), std::string::npos);
}

// Every example map's defaults encode into a memory whose function area checks.
TEST(PagerSimDefaults, EveryExampleMapEncodes) {
  int maps = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::string(KORV_SOURCE_DIR) + "/examples")) {
    if (f.path().extension() != ".ROM") continue;
    ++maps;
    RomMap map;
    RomMapOptions options;
    RecordingSink sink;
    ASSERT_EQ(LoadRomMap(f.path().string(), options, sink, map), MapLoad::Loaded) << f.path();
    PagerSimConfig c;
    std::string why;
    ASSERT_TRUE(ConfigFromMap(map, map.models.at(0).name, &c, &why)) << why;
    // Kept from before the defaults are encoded, so the comparison below proves that encoding
    // wrote something.
    const auto erased = c.memory;
    ASSERT_TRUE(MapDefaultMemory(map, &c.memory, &why)) << f.path() << ": " << why;
    EXPECT_NE(c.memory, erased) << f.path();
    // A map without a function area has no check byte to compare, but its defaults have been
    // encoded by now.
    if (!c.areas.function.defined) continue;
    RomImage image;
    image.rom = c.memory;
    image.areas = c.areas;
    EXPECT_EQ(FunctionAreaChecksum(image), c.memory[static_cast<size_t>(c.areas.function.last)]) << f.path();
  }
  // Without this, a directory holding no .ROM files would pass with nothing tested.
  EXPECT_GT(maps, 0);
}

// A multi-address ERMES pager starts as the tool's start-up leaves the defaults: the
// batch of the checked addresses in the BATCH field, not an empty one.
TEST(PagerSimDefaults, MultiAddressBatchFromTheCheckedAddresses) {
  RomMap map;
  RomMapOptions options;
  RecordingSink sink;
  ASSERT_EQ(LoadRomMap(std::string(KORV_SOURCE_DIR) + "/examples/AVOCET.ROM", options, sink, map), MapLoad::Loaded);
  PagerSimConfig c;
  std::string why;
  ASSERT_TRUE(ConfigFromMap(map, "AV-12", &c, &why)) << why;
  ASSERT_TRUE(MapDefaultMemory(map, &c.memory, &why)) << why;
  // ADR1 at 0x000: 0x12345 without its batch, shifted left by 2 = 0x00048D00.
  EXPECT_EQ(c.memory[0x000], 0x00);
  // The batch is the lowest hex digit of 0x12345. Without it 0x12340 is left, and shifted by 2
  // that is 0x48D00, stored with the highest byte first.
  EXPECT_EQ(c.memory[0x001], 0x04);
  EXPECT_EQ(c.memory[0x002], 0x8D);
  EXPECT_EQ(c.memory[0x003], 0x00);
  EXPECT_EQ(c.memory[0x00C], 0xFF) << "ADR4 has no default";
  // 0x018: ,,,,BAT_H,,,BAT_L: the low nibble holds batch 5.
  EXPECT_EQ(c.memory[0x018] & 0x0F, 0x5);
}

}  // namespace
}  // namespace korv
