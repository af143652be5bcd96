// The password at connection time and setting a new one, against the simulated pager.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/handshake/password.h"
#include "tests/link/handshake/link_rig.h"

namespace korv::test {
namespace {

std::array<uint8_t, 4> Bytes(std::string_view s) { return {uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), uint8_t(s[3])}; }

PagerSimConfig LockedWith(std::string_view password) {
  PagerSimConfig c = TestPager();
  c.hasPassword = true;
  c.password = Bytes(password);
  return c;
}

void PushKeys(ScriptedKeys& keys, std::initializer_list<uint16_t> codes) {
  for (uint16_t k : codes) keys.Push(k);
}

// Runs the connection loop up to the pager's password request and on through the
// password entry with the keys given after the first one (which starts the attempt).
struct PasswordRun {
  explicit PasswordRun(PagerSimConfig config, PagerProfile p = TestProfile()) : rig(std::move(config)), profile(p) {
    rig.Open();
    rig.screens.keys.Push(key::Enter);
  }
  void Run() {
    Connection c{*rig.link, rig.screens, profile};
    ConnectLoop(c);
    refused = c.modelPasswordRefused;
  }
  LinkRig rig;
  PagerProfile profile;
  bool refused = false;
};

TEST(EnterPassword, StoredPasswordsInTheirOrder) {
  struct Case {
    const char* name;
    const char* pagerPassword;
    bool flex3;
    const char* modelPassword;
    bool refused;
  };
  const Case cases[] = {
      {"default accepted", "0000", false, "", false},
      {"default first even with a model password", "0000", false, "WXYZ", false},
      {"FLEX3 second default", "9999", true, "", false},
      {"model password accepted", "WXYZ", false, "WXYZ", false},
      {"model password refused", "QQQQ", false, "WXYZ", true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    PagerProfile profile = TestProfile();
    profile.flex3 = tc.flex3;
    profile.hasModelPassword = *tc.modelPassword != '\0';
    profile.modelPassword = tc.modelPassword;
    PasswordRun run(LockedWith(tc.pagerPassword), profile);
    run.Run();
    EXPECT_EQ(run.refused, tc.refused);
    EXPECT_EQ(run.rig.sim.Connected(), !tc.refused);
    EXPECT_TRUE(run.rig.screens.Starting("field ").empty());  // nothing was asked
    EXPECT_EQ(run.rig.screens.depth, 0);
  }
}

TEST(EnterPassword, Flex3DefaultIsTriedOnlyForFlex3) {
  PasswordRun run(LockedWith("9999"));
  EXPECT_THROW(run.Run(), KeysExhausted);  // the technician is asked instead
  EXPECT_EQ(run.rig.screens.Starting("field "), std::vector<std::string>{"ENTER PASSWORD : "});
}

TEST(EnterPassword, TypedPassword) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<std::string> notices;
  };
  const std::vector<uint16_t> good = {'1', '2', '3', '4', key::Enter};
  auto then = [&](std::vector<uint16_t> first) {
    first.insert(first.end(), good.begin(), good.end());
    return first;
  };
  const Case cases[] = {
      {"right at once", good, {}},
      {"wrong, then right", then({'9', '9', '9', '9', key::Enter}), {"Password Error !!"}},
      {"a fifth character", then({'1', '2', '3', '4', '5'}), {"Input Error"}},
      {"Enter after three", then({'1', '2', '3', key::Enter}), {"Input Error"}},
      {"Backspace takes one back", {'1', '2', '9', key::Backspace, '3', '4', key::Enter}, {}},
      {"Esc clears a started field", then({'7', '7', key::Esc}), {}},
      {"other keys are ignored", {key::F1, '-', '1', key::Left, '2', '3', ' ', '4', key::Enter}, {}},
      {"Esc on an empty field offers to quit", then({key::Esc}), {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    PasswordRun run(LockedWith("1234"));
    for (uint16_t k : tc.keys) run.rig.screens.keys.Push(k);
    run.Run();
    EXPECT_TRUE(run.rig.sim.Connected());
    EXPECT_EQ(run.rig.screens.Starting("notice "), tc.notices);
    EXPECT_TRUE(run.rig.screens.keys.Empty());
    EXPECT_EQ(run.rig.screens.depth, 0);  // password window and connect screen closed
    // The cells show '*' for each character typed, never the character.
    EXPECT_EQ(run.rig.screens.cells, "****");
    EXPECT_EQ(run.rig.screens.everShown.find_first_not_of("* "), std::string::npos) << run.rig.screens.everShown;
  }
}

TEST(EnterPassword, TypedFrameIsStxFourCharactersEtx) {
  PasswordRun run(LockedWith("1234"));
  PushKeys(run.rig.screens.keys, {'1', '2', '3', '4', key::Enter});
  run.Run();
  const std::vector<uint8_t>& sent = run.rig.bench.Sent();
  const std::vector<uint8_t> frame = {kStx, '1', '2', '3', '4', kEtx};
  EXPECT_TRUE(std::search(sent.begin(), sent.end(), frame.begin(), frame.end()) != sent.end());
}

// A pager that falls silent after asking for its password: every try times out and
// ends in the retry window, and the quit prompt still lets the technician leave.
TEST(EnterPassword, SilentPagerNeverHangsTheInput) {
  PagerSimConfig config = LockedWith("1234");
  config.faults = TestPagerWith("silent@PASSWORD").faults;
  PasswordRun run(config);
  PushKeys(run.rig.screens.keys, {'1', '2', '3', '4', key::Enter, key::Esc});
  run.rig.screens.acceptQuit = true;
  EXPECT_THROW(run.Run(), QuitAccepted);
  EXPECT_EQ(run.rig.screens.Starting("notice "), std::vector<std::string>{"Password Error !!"});
  EXPECT_EQ(run.rig.AuxTimeOuts(), 2);  // the default password, then the typed one
  EXPECT_FALSE(run.rig.sim.Connected());
}

TEST(EnterPassword, RetryWindowTexts) {
  PasswordRun run(LockedWith("1234"));
  PushKeys(run.rig.screens.keys, {'1', key::Enter, '1', '2', '3', '4', key::Enter});
  run.Run();
  ASSERT_EQ(run.rig.screens.notices.size(), 1u);
  EXPECT_EQ(run.rig.screens.notices[0],
            (std::vector<std::string>{"Input Error", "HIT ANY KEY !", "Please try again to set Password !"}));
}

// ---- a new password -----------------------------------------------------------------

struct NewPasswordRig {
  explicit NewPasswordRig(PagerSimConfig config = TestPager()) : rig(std::move(config)) {
    rig.Open();
    rig.screens.keys.Push(key::Enter);
    const PagerProfile profile = TestProfile();
    Connection c{*rig.link, rig.screens, profile};
    ConnectLoop(c);  // a pager with a password takes the default one
    rig.screens.events.clear();
  }
  LinkRig rig;
};

TEST(SendNewPassword, ResultsAndPagerState) {
  struct Case {
    const char* name;
    const char* fault;  // a pagersim fault, or null
    NewPasswordResult expected;
  };
  const Case cases[] = {
      {"accepted", nullptr, NewPasswordResult::Accepted},
      {"no ACK to B", "nak@B", NewPasswordResult::NoAck},
      {"no request for confirmation", "nak@NEWPASS", NewPasswordResult::NotConfirmed},
      {"silent after B", "silent@B", NewPasswordResult::NoAck},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    NewPasswordRig r(tc.fault ? TestPagerWith(tc.fault) : TestPager());
    r.rig.link->password = Bytes("A1B2");
    EXPECT_EQ(SendNewPassword(*r.rig.link), tc.expected);
    EXPECT_EQ(r.rig.sim.HasPassword(), tc.expected == NewPasswordResult::Accepted);
    EXPECT_FALSE(r.rig.port->interruptEnabled);
  }
}

// The exchange byte for byte on a scripted line: 'B', then the frame, then the frame
// again, each frame 200 ms after the answer before it.
TEST(SendNewPassword, BytesAndWaits) {
  const std::vector<uint8_t> frame = {kStx, 'A', '1', 'B', '2', kEtx};
  std::vector<uint8_t> twice = {kCmdNewPassword};
  twice.insert(twice.end(), frame.begin(), frame.end());
  twice.insert(twice.end(), frame.begin(), frame.end());
  std::vector<uint8_t> once(twice.begin(), twice.begin() + 7);
  const struct {
    const char* name;
    std::vector<uint8_t> answers;  // one after 'B', one after each frame
    NewPasswordResult expected;
    std::vector<uint8_t> sent;
    uint64_t minMs;
  } cases[] = {
      {"accepted", {kAck, kAnsPasswordWanted, kAck}, NewPasswordResult::Accepted, twice, 400},
      {"ACK instead of the request for confirmation", {kAck, kAck}, NewPasswordResult::NotConfirmed, once, 200},
      {"no ACK after the second frame", {kAck, kAnsPasswordWanted, kNak}, NewPasswordResult::NotConfirmed, twice, 400},
      {"command refused", {kNak}, NewPasswordResult::NoAck, {kCmdNewPassword}, 0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    VirtualClock clock;
    RecordingSink sink;
    Settings settings;
    auto wire = std::make_shared<ScriptWire>();
    SerialPort port(clock, ScriptOpener(wire, clock));
    PagerLink link(port, clock, sink, settings);
    link.options.byteDelayMs = 0;
    ASSERT_EQ(OpenLink(link, PortSettings{}), LinkOpenResult::Opened);
    link.password = Bytes("A1B2");
    for (size_t i = 0; i < tc.answers.size(); ++i) wire->answersAfter[1 + 6 * i] = {tc.answers[i]};
    const uint64_t start = clock.NowMs();
    EXPECT_EQ(SendNewPassword(link), tc.expected);
    EXPECT_EQ(wire->output, tc.sent);
    EXPECT_GE(clock.NowMs() - start, tc.minMs);
    EXPECT_FALSE(port.interruptEnabled);
  }
}

// Whatever goes wrong on the line, a fixed choice ends in the retry window and the
// pager keeps no password.
TEST(SetPagerPassword, EveryFaultEndsInTheWriteFailure) {
  const struct {
    const char* fault;
    bool timeOut;
  } cases[] = {
      {"nak@B", false},      {"silent@B", true},   {"garbage@B", false}, {"cut@B", true},
      {"nak@NEWPASS", false}, {"silent@NEWPASS", true}, {"lose@4", true},  // the 'B' (after STX, 'A', the model code)
      {"lose@6", true},  // a byte of the first frame: the pager never answers it
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.fault);
    NewPasswordRig r(TestPagerWith(tc.fault));
    const uint64_t start = r.rig.clock.NowMs();
    EXPECT_EQ(SetPagerPassword(*r.rig.link, r.rig.screens, 1, "4321"), SetPasswordResult::NotSet);
    EXPECT_LE(r.rig.clock.NowMs() - start, 3u * 3000u + 400u);
    EXPECT_EQ(r.rig.screens.notices,
              (std::vector<std::vector<std::string>>{
                  {"FAILED !! Writeing Data error", "HIT ANY KEY !", "Please try again to set Password !"}}));
    EXPECT_EQ(r.rig.AuxTimeOuts() > 0, tc.timeOut);
    EXPECT_FALSE(r.rig.sim.HasPassword());
    EXPECT_TRUE(std::find(r.rig.sink.messages.begin(), r.rig.sink.messages.end(), "Successful") ==
                r.rig.sink.messages.end());
  }
}

TEST(SendNewPassword, FourFFBytesClearThePassword) {
  NewPasswordRig r(LockedWith("0000"));
  r.rig.link->password = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(SendNewPassword(*r.rig.link), NewPasswordResult::Accepted);
  EXPECT_FALSE(r.rig.sim.HasPassword());
}

TEST(SetPagerPassword, FixedChoice) {
  NewPasswordRig ok;
  EXPECT_EQ(SetPagerPassword(*ok.rig.link, ok.rig.screens, 1, "4321XY"), SetPasswordResult::Set);
  EXPECT_EQ(ok.rig.sim.Password(), Bytes("4321"));
  EXPECT_EQ(ok.rig.sink.messages.back(), "Successful");

  NewPasswordRig refused(TestPagerWith("nak@B"));
  EXPECT_EQ(SetPagerPassword(*refused.rig.link, refused.rig.screens, 1, "4321"), SetPasswordResult::NotSet);
  EXPECT_EQ(refused.rig.screens.Starting("notice "), std::vector<std::string>{"FAILED !! Writeing Data error"});
  EXPECT_FALSE(refused.rig.sim.HasPassword());
}

constexpr std::string_view kDigitsAndCapitals = "0x30,0x39|0x41,0x5A";

TEST(SetPagerPassword, TypedTwice) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    SetPasswordResult expected;
    std::vector<std::string> notices;
  };
  const std::vector<uint16_t> twice = {'A', '1', 'B', '2', key::Enter, 'A', '1', 'B', '2', key::Enter};
  const Case cases[] = {
      {"same twice", twice, SetPasswordResult::Set, {}},
      {"characters outside the list are ignored",
       {'a', 'A', '1', '-', 'B', '2', key::Enter, 'A', '1', 'B', '2', key::Enter}, SetPasswordResult::Set, {}},
      {"mismatch, then the same twice",
       {'A', '1', 'B', '2', key::Enter, 'A', '1', 'B', '3', key::Enter, 'A', '1', 'B', '2', key::Enter, 'A', '1', 'B',
        '2', key::Enter},
       SetPasswordResult::Set, {"Password Error"}},
      {"short confirmation is a mismatch",
       {'A', '1', 'B', '2', key::Enter, 'A', '1', key::Enter, key::Esc}, SetPasswordResult::NotSet, {"Password Error"}},
      {"Esc on the empty field gives up", {key::Esc}, SetPasswordResult::NotSet, {}},
      {"Esc on an empty confirmation discards the first input",
       {'A', '1', 'B', '2', key::Enter, key::Esc, key::Enter, key::Esc}, SetPasswordResult::NotSet, {"Input Error"}},
      {"a fifth character", {'A', '1', 'B', '2', 'C', key::Esc}, SetPasswordResult::NotSet, {"Input Error"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    NewPasswordRig r;
    for (uint16_t k : tc.keys) r.rig.screens.keys.Push(k);
    EXPECT_EQ(SetPagerPassword(*r.rig.link, r.rig.screens, 2, kDigitsAndCapitals), tc.expected);
    EXPECT_EQ(r.rig.screens.Starting("notice "), tc.notices);
    EXPECT_EQ(r.rig.sim.HasPassword(), tc.expected == SetPasswordResult::Set);
    if (tc.expected == SetPasswordResult::Set) {
      EXPECT_EQ(r.rig.sim.Password(), Bytes("A1B2"));
      EXPECT_EQ(r.rig.screens.cells, "****") << "the confirmation as it stood at Enter";
    }
    EXPECT_EQ(r.rig.screens.everShown.find_first_not_of("* "), std::string::npos) << r.rig.screens.everShown;
    EXPECT_TRUE(r.rig.screens.keys.Empty());
    EXPECT_EQ(r.rig.screens.depth, 0);
  }
}

TEST(SetPagerPassword, MistypedConfirmationNeverReachesThePager) {
  NewPasswordRig r;
  for (uint16_t k : std::initializer_list<uint16_t>{'A', '1', 'B', '2', key::Enter, 'A', '1', 'B', '3', key::Enter, key::Esc})
    r.rig.screens.keys.Push(k);
  const size_t before = r.rig.sim.Commands().size();
  EXPECT_EQ(SetPagerPassword(*r.rig.link, r.rig.screens, 2, kDigitsAndCapitals), SetPasswordResult::NotSet);
  EXPECT_EQ(r.rig.sim.Commands().size(), before);
}

TEST(SetPagerPassword, RefusedTypedPasswordLeadsBackToTheInput) {
  NewPasswordRig r(TestPagerWith("nak@B"));
  for (uint16_t k : std::initializer_list<uint16_t>{'A', '1', 'B', '2', key::Enter, 'A', '1', 'B', '2', key::Enter,  // refused once
                     'A', '1', 'B', '2', key::Enter, 'A', '1', 'B', '2', key::Enter})
    r.rig.screens.keys.Push(k);
  EXPECT_EQ(SetPagerPassword(*r.rig.link, r.rig.screens, 2, kDigitsAndCapitals), SetPasswordResult::Set);
  EXPECT_EQ(r.rig.screens.Starting("notice "), std::vector<std::string>{"FAILED !! Writeing Data error"});
  EXPECT_EQ(r.rig.sim.Password(), Bytes("A1B2"));
}

TEST(PasswordCharAllowed, PiecesAndRanges) {
  struct Case {
    const char* list;
    uint8_t c;
    bool allowed;
  };
  const Case cases[] = {
      {"0x30,0x39|0x41,0x5A", '0', true},  {"0x30,0x39|0x41,0x5A", '9', true}, {"0x30,0x39|0x41,0x5A", 'Z', true},
      {"0x30,0x39|0x41,0x5A", 'a', false}, {"0x30,0x39|0x41,0x5A", '@', false}, {"65", 'A', true},
      {"65|66", 'B', true},                {"65|66", 'C', false},               {"", 'A', false},
      {"0x41,0x43", 'D', false},
  };
  for (const Case& tc : cases) EXPECT_EQ(PasswordCharAllowed(tc.list, tc.c), tc.allowed) << tc.list << " " << tc.c;
}

}  // namespace
}  // namespace korv::test
