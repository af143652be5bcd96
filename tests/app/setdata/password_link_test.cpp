// The password screen wired to the real link, against the simulated pager.
#include <gtest/gtest.h>

#include "app/kit/session.h"
#include "app/main/main_screen.h"
#include "app/main/set_data_wiring.h"
#include "app/setdata/set_data.h"
#include "tests/app/setdata/setdata_test_support.h"
#include "tests/link/handshake/link_rig.h"

namespace korv {
namespace {

using test::Choice;
using test::Entry;

// Declaration order matters: host is built from the base fixture's session and from screenContext,
// and wired from both of these and host, so they come last. Tests pass wired to the editor in
// place of the fixture's own context, which is how its requests reach the simulated pager.
struct PasswordOverLink : test::EditorFixture, ::testing::Test {
  test::LinkRig rig;
  ScreenContext screenContext;
  MainScreenHost host{session, screenContext};
  SetDataContext wired{session, screenContext.editSectionIndex, host};

  static PagerSimConfig LockedPager() {
    PagerSimConfig c = test::TestPager();
    c.hasPassword = true;
    c.password = {'0', '0', '0', '0'};
    return c;
  }

  // Through the connection loop: the pager asks for its password and takes the default.
  static bool Connect(test::LinkRig& r) {
    if (!r.Open()) return false;
    // The key is queued before the loop runs, because ConnectLoop reads it when the pager asks for
    // its password.
    r.screens.keys.Push(key::Enter);
    const PagerProfile profile = test::TestProfile();
    Connection c{*r.link, r.screens, profile};
    ConnectLoop(c);
    r.screens.events.clear();
    return r.sim.Connected();
  }

  PasswordOverLink() : rig(LockedPager()) {
    Section().kind = kSlotKindPassword;
    Section().title = "PASSWORD";
    Add(Entry("PASSWORD", kTypeNByteNull, std::string(4, '\xFF'), {Choice("Fixed 4321", "4321")}, kEntryValueText, 4));
    EXPECT_TRUE(Connect(rig));
    // The session only borrows these pointers; the rig keeps ownership and must outlive each
    // editor run that uses them.
    session.link = rig.link.get();
    session.linkScreens = &rig.screens;
  }
};

TEST_F(PasswordOverLink, NullCellClearsThePagersPassword) {
  ASSERT_TRUE(rig.sim.HasPassword());
  Keys({key::Enter, key::Enter, key::F10});  // the NULL cell, the "Successful" box, back
  EXPECT_EQ(SetDataEditor(wired, kSlot), ScreenState::PocsagMain);
  EXPECT_FALSE(rig.sim.HasPassword());
  EXPECT_TRUE(keys.script.Empty());
}

TEST_F(PasswordOverLink, FixedChoiceBecomesThePagersPassword) {
  // There is no F10 in the script: a password that was set closes the screen by itself, whereas
  // after clearing it stays open and needs the key.
  Keys({key::Right, key::Space});
  EXPECT_EQ(SetDataEditor(wired, kSlot), ScreenState::PocsagMain);
  EXPECT_EQ(rig.sim.Password(), (std::array<uint8_t, 4>{'4', '3', '2', '1'}));
  EXPECT_EQ(rig.sink.messages.back(), "Successful");
}

TEST_F(PasswordOverLink, RefusedClearingShowsTheRetryWindow) {
  Fault f;
  f.kind = FaultKind::kSilent;
  f.command = "B";
  // A pager that stops answering at 'B': rebuild the rig's pager with the fault.
  PagerSimConfig c = LockedPager();
  c.faults.push_back(f);
  test::LinkRig silent(c);
  // Connecting still works with the fault in place, since it bites only at command 'B', which is
  // sent when the password is cleared.
  ASSERT_TRUE(Connect(silent));
  session.link = silent.link.get();
  session.linkScreens = &silent.screens;
  Keys({key::Enter, key::F10});
  EXPECT_EQ(SetDataEditor(wired, kSlot), ScreenState::PocsagMain);
  ASSERT_FALSE(silent.screens.notices.empty());
  EXPECT_EQ(silent.screens.notices.back().front(), "FAILED !! Writeing Data error");
  EXPECT_TRUE(silent.sim.HasPassword());
}

}  // namespace
}  // namespace korv
