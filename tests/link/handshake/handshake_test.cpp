// The connection handshake, the connection loop and the read/writer dialogue against
// the simulated pager.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/rommap/rommap.h"
#include "tests/link/handshake/link_rig.h"

namespace korv::test {
namespace {

bool Saw(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

struct HandshakeCase {
  const char* name;
  const char* fault;                 // a pagersim fault, or null
  void (*pager)(PagerSimConfig&);    // or null
  void (*profile)(PagerProfile&);    // or null
  HandshakeResult expected;
  bool timeOut;  // the pager fell silent somewhere: " AUX Time Out Error" was shown
};

const HandshakeCase kHandshakeCases[] = {
    {"open", nullptr, nullptr, nullptr, HandshakeResult::Open, false},
    {"password wanted", nullptr, [](PagerSimConfig& c) { c.hasPassword = true, c.password = {'1', '2', '3', '4'}; },
     nullptr, HandshakeResult::PasswordWanted, false},
    {"locked", nullptr, [](PagerSimConfig& c) { c.locked = true; }, nullptr, HandshakeResult::Locked, false},
    {"pager reports another model", "model", nullptr, nullptr, HandshakeResult::Refused, false},
    {"variant2 model code refused", nullptr, nullptr, [](PagerProfile& p) { p.variant2 = true, p.modelCode = 0x32; },
     HandshakeResult::Refused, false},
    {"silent pager", "silent@STX", nullptr, nullptr, HandshakeResult::NoAnswer, true},
    {"NAK to STX", "nak@STX", nullptr, nullptr, HandshakeResult::NoAnswer, false},
    {"noise to STX", "garbage@STX", nullptr, nullptr, HandshakeResult::NoAnswer, false},
    {"silent after the model query", "silent@A", nullptr, nullptr, HandshakeResult::Refused, true},
    {"noise to the model query", "garbage@A", nullptr, nullptr, HandshakeResult::Refused, false},
    {"silent after the model code", "silent@MODEL", nullptr, nullptr, HandshakeResult::Refused, true},
    {"NAK to the model code", "nak@MODEL", nullptr, nullptr, HandshakeResult::Refused, false},
    {"STX lost on the way", "lose@1", nullptr, nullptr, HandshakeResult::NoAnswer, true},
    {"model code lost on the way", "lose@3", nullptr, nullptr, HandshakeResult::Refused, true},
};

TEST(Handshake, EachOutcome) {
  for (const HandshakeCase& tc : kHandshakeCases) {
    SCOPED_TRACE(tc.name);
    PagerSimConfig config = TestPager();
    if (tc.fault) AddFault(config, tc.fault);
    if (tc.pager) tc.pager(config);
    PagerProfile profile = TestProfile();
    if (tc.profile) tc.profile(profile);
    LinkRig rig(config);
    ASSERT_TRUE(rig.Open());
    Connection c{*rig.link, rig.screens, profile};
    const uint64_t start = rig.clock.NowMs();
    EXPECT_EQ(Handshake(c), tc.expected);
    EXPECT_EQ(rig.AuxTimeOuts() > 0, tc.timeOut);
    // However the pager misbehaves, the handshake is over within its waits and one
    // receive time-out per step.
    EXPECT_LE(rig.clock.NowMs() - start, 1000u + 500u + 2000u + 200u + 3u * 3000u);
  }
}

TEST(Handshake, Variant2SkipsTheModelQuery) {
  LinkRig rig(TestPager());
  ASSERT_TRUE(rig.Open());
  PagerProfile profile = TestProfile();
  profile.variant2 = true;
  Connection c{*rig.link, rig.screens, profile};
  EXPECT_EQ(Handshake(c), HandshakeResult::Open);
  EXPECT_FALSE(Saw(rig.sim.Commands(), "A"));
  EXPECT_TRUE(rig.sim.Connected());
}

struct IdCase {
  const char* name;
  bool hasList;
  const char* list;
  std::array<uint8_t, 4> id;
  const char* fault;  // a command fault on the id query, or ""
  bool listed;
};

const IdCase kIdCases[] = {
    {"second of two", true, "A1B2,C3D4", {'C', '3', 'D', '4'}, "", true},
    {"first of two", true, "C3D4,A1B2", {'C', '3', 'D', '4'}, "", true},
    {"not in the list", true, "A1B2", {'C', '3', 'D', '4'}, "", false},
    {"a longer piece never matches", true, "C3D4X", {'C', '3', 'D', '4'}, "", false},
    {"no list", false, "", {'C', '3', 'D', '4'}, "", false},
    {"answer cut short", true, "C3D4", {'C', '3', 'D', '4'}, "cut", false},
    {"no answer", true, "C3D4", {'C', '3', 'D', '4'}, "silent", false},
};

void AddIdFault(PagerSimConfig& config, std::string_view fault, const char* command) {
  if (!fault.empty()) AddFault(config, (std::string(fault) + "@" + command).c_str());
}

// The same cases for both lists: EXCEPTION_CPU decides the write permission,
// RECEIPT_PART the warning; each leaves the other verdict at its no-list value.
TEST(Handshake, IdListsDecideWritePermissionAndTheWarning) {
  for (const bool cpu : {true, false}) {
    for (const IdCase& tc : kIdCases) {
      SCOPED_TRACE(std::string(cpu ? "EXCEPTION_CPU, " : "RECEIPT_PART, ") + tc.name);
      PagerSimConfig config = TestPager();
      (cpu ? config.cpuId : config.partId) = tc.id;
      AddIdFault(config, tc.fault, cpu ? "M" : "O");
      PagerProfile profile = TestProfile();
      (cpu ? profile.hasExceptionCpu : profile.hasReceiptPart) = tc.hasList;
      (cpu ? profile.exceptionCpu : profile.receiptPart) = tc.list;
      LinkRig rig(config);
      ASSERT_TRUE(rig.Open());
      rig.link->writePermitted = 0;   // as a previous pager left it
      rig.link->partIdListed = true;  // as at program start
      Connection c{*rig.link, rig.screens, profile};
      // A pager cut short or silent says nothing more: the model query then fails too.
      EXPECT_EQ(Handshake(c), std::string_view(tc.fault).empty() ? HandshakeResult::Open : HandshakeResult::Refused);
      EXPECT_EQ(rig.link->writePermitted, cpu && tc.listed ? 0 : 1);
      EXPECT_EQ(rig.link->partIdListed, !cpu && tc.listed);
      EXPECT_EQ(Saw(rig.sim.Commands(), cpu ? "M" : "O"), tc.hasList);
    }
  }
}

TEST(Handshake, FullIdentificationKeepsTheMandatedWaits) {
  LinkRig rig(TestPager());
  ASSERT_TRUE(rig.Open());
  PagerProfile profile = TestProfile();
  profile.hasExceptionCpu = profile.hasReceiptPart = true;
  profile.exceptionCpu = profile.receiptPart = "ZZZZ";
  Connection c{*rig.link, rig.screens, profile};
  const uint64_t start = rig.clock.NowMs();
  EXPECT_EQ(Handshake(c), HandshakeResult::Open);
  EXPECT_GE(rig.clock.NowMs() - start, 7700u);
  EXPECT_EQ(rig.sim.Commands(), (std::vector<std::string>{"STX", "M", "O", "A", "MODEL"}));
}

TEST(IdListed, SplitsAtCommas) {
  EXPECT_TRUE(IdListed("A1B2,C3D4", "C3D4"));
  EXPECT_TRUE(IdListed("A1B2,C3D4", "A1B2"));
  EXPECT_FALSE(IdListed("A1B2,C3D4", "C3D"));
  EXPECT_FALSE(IdListed("", "C3D4"));
  EXPECT_TRUE(IdListed(",C3D4,", "C3D4"));
}

TEST(ProfileFromMap, TakesTheExtraListsVariantsAndModelPassword) {
  RomMap map;
  FunctionEntry cpu;
  cpu.key = "EXCEPTION_CPU";
  cpu.value = "A1B2,C3D4";
  FunctionEntry other;
  other.key = "RECEIPT_PARTS";  // not the key: compared exactly
  other.value = "XXXX";
  map.sections[kSlotExtra].entries = {other, cpu};
  map.Flex3 = true;
  map.ModelPassword = "WXYZ";
  map.ModelPasswordState = 1;
  const PagerProfile p = ProfileFromMap(map, 0x42);
  EXPECT_EQ(p.modelCode, 0x42);
  EXPECT_TRUE(p.hasExceptionCpu);
  EXPECT_EQ(p.exceptionCpu, "A1B2,C3D4");
  EXPECT_FALSE(p.hasReceiptPart);
  EXPECT_TRUE(p.flex3);
  EXPECT_FALSE(p.variant2);
  EXPECT_TRUE(p.hasModelPassword);
  EXPECT_EQ(p.modelPassword, "WXYZ");
  map.ModelPasswordState = 0;
  EXPECT_FALSE(ProfileFromMap(map, 0x42).hasModelPassword);
}

// ---- the connection loop ------------------------------------------------------------

TEST(ConnectLoop, ShowsTheFailureScreenAndTriesAgain) {
  LinkRig rig(TestPagerWith("nak@STX"));
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Enter, key::Enter, key::Enter};
  const PagerProfile profile = TestProfile();
  Connection c{*rig.link, rig.screens, profile};
  ConnectLoop(c);
  EXPECT_EQ(rig.screens.events,
            (std::vector<std::string>{"close", "status ConnectPager", "close", "status NotConnected", "close",
                                      "status ConnectPager", "close", "clear"}));
  EXPECT_TRUE(rig.sim.Connected());
  EXPECT_TRUE(rig.screens.keys.Empty());
}

struct LoopFailureCase {
  const char* name;
  const char* fault;  // a pagersim fault, or null for a locked pager
  const char* screen;
};

// A pager that never lets the tool in keeps the loop asking; it never hangs on its own.
TEST(ConnectLoop, EveryRefusalEndsOnItsScreenAndWaitsForTheTechnician) {
  const LoopFailureCase cases[] = {
      {"locked", nullptr, "LockedUp"},
      {"silent", "silent@STX", "NotConnected"},
      {"noise", "garbage@STX", "NotConnected"},
      {"wrong model", "model", "NoAccess"},
  };
  for (const LoopFailureCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    PagerSimConfig config = TestPager();
    if (tc.fault) AddFault(config, tc.fault);
    config.locked = tc.fault == nullptr;
    LinkRig rig(config);
    ASSERT_TRUE(rig.Open());
    rig.screens.keys = ScriptedKeys{key::Enter, key::Enter};
    const PagerProfile profile = TestProfile();
    Connection c{*rig.link, rig.screens, profile};
    EXPECT_THROW(ConnectLoop(c), KeysExhausted);
    EXPECT_EQ(rig.screens.Starting("status "), (std::vector<std::string>{"ConnectPager", tc.screen, "ConnectPager"}));
  }
}

TEST(ConnectLoop, EscapeOffersTheQuitPrompt) {
  LinkRig rig(TestPager());
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Esc};
  const PagerProfile profile = TestProfile();
  Connection c{*rig.link, rig.screens, profile};
  ConnectLoop(c);  // declined: the attempt goes on
  EXPECT_TRUE(Saw(rig.screens.events, "quit"));
  EXPECT_TRUE(rig.sim.Connected());

  LinkRig accepted(TestPager());
  ASSERT_TRUE(accepted.Open());
  accepted.screens.keys = ScriptedKeys{key::Esc};
  accepted.screens.acceptQuit = true;
  Connection c2{*accepted.link, accepted.screens, profile};
  EXPECT_THROW(ConnectLoop(c2), QuitAccepted);
  EXPECT_TRUE(accepted.sim.Commands().empty());
}

TEST(ConnectLoop, ExceptionCpuShowsTheNotPermittedWindow) {
  PagerSimConfig config = TestPager();
  config.cpuId = {'C', '3', 'D', '4'};
  LinkRig rig(config);
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Enter};
  PagerProfile profile = TestProfile();
  profile.hasExceptionCpu = true;
  profile.exceptionCpu = "A1B2,C3D4";
  Connection c{*rig.link, rig.screens, profile};
  ConnectLoop(c);
  ASSERT_EQ(rig.screens.notices.size(), 1u);
  EXPECT_EQ(rig.screens.notices[0],
            (std::vector<std::string>{"This Pager is not permitted to", "write Rom code data.", "HIT ANY KEY !"}));
  EXPECT_EQ(rig.link->writePermitted, 0);
}

// ---- the ID-ROM read/writer ---------------------------------------------------------

// The PC dialling the pager through the read/writer, with the test profile.
struct ReaderRig : LinkRig {
  explicit ReaderRig(PagerSimConfig config = TestPager()) : LinkRig(ThroughReader(std::move(config)), ReaderMode()) {}

  static PagerSimConfig ThroughReader(PagerSimConfig config) {
    config.reader = true;
    return config;
  }
  static LinkOptions ReaderMode() {
    LinkOptions o;
    o.readerMode = true;
    return o;
  }

  const PagerProfile profile = TestProfile();
  Connection c{*link, screens, profile};
};

TEST(Reader, DialsThenHandshakesThenHangsUp) {
  ReaderRig rig;
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Enter};
  ConnectLoop(rig.c);
  EXPECT_TRUE(rig.sim.Connected());
  const uint64_t beforeHangUp = rig.clock.NowMs();
  EXPECT_EQ(ModemHangUp(*rig.link, rig.screens), ReaderResult::Answered);
  EXPECT_GE(rig.clock.NowMs() - beforeHangUp, 1500u + 1500u);  // the guard times around "+++"
  // Byte for byte: the reset and the dial first, the escape and the hang-up last.
  const std::string sent(rig.bench.Sent().begin(), rig.bench.Sent().end());
  EXPECT_EQ(sent.substr(0, 16), std::string("AT&F\rATD246810\r") + char(kStx));
  EXPECT_EQ(sent.substr(sent.size() - 8), "+++ATH0\r");
  const auto& cmds = rig.sim.Commands();
  EXPECT_EQ(cmds.front(), "AT");
  EXPECT_TRUE(Saw(cmds, "DIAL"));
  EXPECT_TRUE(Saw(cmds, "ESCAPE"));
  EXPECT_EQ(cmds.back(), "HANGUP");
  EXPECT_EQ(rig.AuxTimeOuts(), 0);
}

TEST(Reader, AnythingButConnectStopsTheAttemptOnTheReaderScreen) {
  PagerSimConfig config = TestPager();
  config.dialNumber = "999999";  // the read/writer answers NO CARRIER
  ReaderRig rig(config);
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Enter, key::Enter};
  EXPECT_EQ(ConnectAttempt(rig.c), HandshakeResult::ReaderFailed);
  EXPECT_EQ(rig.screens.events, (std::vector<std::string>{"close", "status ConnectPager", "status ReaderNotConnected",
                                                          "close", "close", "status ReaderNotConnected"}));
  EXPECT_EQ(rig.screens.depth, 1);
  EXPECT_FALSE(Saw(rig.sim.Commands(), "STX"));
}

// A read that failed on its first record leaves the pager still sending the rest; the
// hang-up must not take those bytes for the read/writer's answer.
TEST(Reader, HangUpAfterATransferCutShort) {
  ReaderRig rig(TestPagerWith("checksum@1"));
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Enter};
  ConnectLoop(rig.c);
  SendByte(*rig.link, kCmdReadAll);
  ASSERT_EQ(ReceiveByte(*rig.link), kAck);
  for (int i = 0; i < 45; ++i) ReceiveByte(*rig.link);  // the damaged first record; the rest follows
  EXPECT_EQ(ModemHangUp(*rig.link, rig.screens), ReaderResult::Answered);
  EXPECT_EQ(rig.sim.Commands().back(), "HANGUP");
}

TEST(Reader, SilentReaderFailsTheHangUp) {
  ReaderRig rig(TestPagerWith("silent@ESCAPE"));
  ASSERT_TRUE(rig.Open());
  rig.screens.keys = ScriptedKeys{key::Enter, key::Enter};
  ConnectLoop(rig.c);
  EXPECT_EQ(ModemHangUp(*rig.link, rig.screens), ReaderResult::Failed);
  EXPECT_EQ(rig.screens.Starting("status ").back(), "ReaderNotConnected");
  EXPECT_GT(rig.AuxTimeOuts(), 0);
}

}  // namespace
}  // namespace korv::test
