/*
 * Drives the model list with scripted keys and checks the returned row, the drawn window and what
 * ChooseModel stores in the run state. The key source keeps a screen snapshot for each key read,
 * so snapshot n shows the list after n keys have taken effect. Models supplies numbered entries,
 * which lets a test tell from the text which part of a long list is visible.
 */
#include <gtest/gtest.h>

#include "app/control/select_model.h"
#include "app/kit/exit.h"
#include "tests/app/control/control_test_support.h"

namespace korv {
namespace {

using test::SessionFixture;

std::vector<ModelEntry> Models(int n) {
  std::vector<ModelEntry> m;
  for (int i = 0; i < n; ++i) m.push_back({"MODEL-" + std::to_string(i), std::to_string(0x40 + i)});
  return m;
}

// No key is scripted, so the call must return without reading one and without touching the screen.
// An empty list also gives 0, so the result is not proof that such a row exists.
TEST(SelectModel, AtMostOneRowGivesRowZeroAtOnce) {
  for (int n : {0, 1}) {
    SessionFixture f;
    PutText(f.ui, "keep", 0, 23, 0x70);
    EXPECT_EQ(SelectModel(f.s, Models(n)), 0);
    EXPECT_TRUE(f.keys.snaps.empty());
    EXPECT_EQ(f.screen.Row(23, 0, 4), "keep");
  }
}

TEST(SelectModel, MovesAndChooses) {
  struct Case {
    std::vector<uint16_t> keys;
    int row;
  };
  const std::vector<Case> cases = {
      {{key::Enter}, 0},
      {{key::Down, key::Enter}, 1},
      {{key::Up, key::Enter}, 0},  // Up on the first row
      {{key::Down, key::Down, key::Down, key::Down, key::Enter}, 2},  // Down on the last row
      {{key::Down, key::Down, key::Up, 'x', key::F3, key::Enter}, 1},
      {{key::Down, key::Esc, key::Esc, key::Enter}, 1},  // quit prompt declined
  };
  for (const Case& c : cases) {
    SessionFixture f;
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    EXPECT_EQ(SelectModel(f.s, Models(3)), c.row);
    EXPECT_TRUE(f.ui.windows.empty());
    // An empty script shows that ignored keys such as 'x' and F3 were really read, and that
    // nothing returned before Enter.
    EXPECT_TRUE(f.keys.script.Empty());
  }
}

TEST(SelectModel, WindowAndRows) {
  SessionFixture f;
  PutText(f.ui, std::string(80, '#'), 0, 23, 0x70);
  f.Keys({key::Down, key::Enter});
  SelectModel(f.s, Models(3));
  // Taken while waiting for the first key, so Down has not yet acted and the cursor is on row 0.
  const CellScreen& s = f.keys.snaps.at(0);
  EXPECT_EQ(s.Row(23), std::string(80, ' '));
  EXPECT_EQ(s.At(16, 3).ch, 0xC9);
  EXPECT_EQ(s.At(51, 7).ch, 0xBC);  // 3 rows + 2 high
  EXPECT_EQ(s.Row(3, 28, 12), "Model Select");
  EXPECT_EQ(s.Row(4, 18, 7), "MODEL-0");
  EXPECT_EQ(s.Row(6, 18, 7), "MODEL-2");
  // Columns 17 and 50 are the first and last inside the frame, so the cursor bar must fill the
  // whole width.
  EXPECT_EQ(s.At(17, 4).attr, attr::Normal);
  EXPECT_EQ(s.At(50, 4).attr, attr::Normal);
  EXPECT_EQ(s.At(17, 5).attr, attr::List);
  const CellScreen& moved = f.keys.snaps.at(1);
  EXPECT_EQ(moved.At(17, 4).attr, attr::List);
  EXPECT_EQ(moved.At(17, 5).attr, attr::Normal);
}

TEST(SelectModel, TwentyRowsEndOnTheLastScreenRow) {
  SessionFixture f;
  f.Keys({key::Enter});
  SelectModel(f.s, Models(20));
  // The frame starts on row 3 and is 20 + 2 high, so its bottom edge falls on row 3 + 22 - 1 = 24.
  EXPECT_EQ(f.keys.snaps.at(0).At(16, 24).ch, 0xC8);
}

TEST(SelectModel, MoreThanTwentyRowsScroll) {
  SessionFixture f;
  for (int i = 0; i < 25; ++i) f.keys.script.Push(key::Down);
  for (int i = 0; i < 3; ++i) f.keys.script.Push(key::Up);
  f.keys.script.Push(key::Enter);
  // 25 steps down and 3 up end on row 22; the index counts from the start of the list, not from
  // the first visible row.
  EXPECT_EQ(SelectModel(f.s, Models(30)), 22);
  const CellScreen& atBottom = f.keys.snaps.at(25);  // cursor on row 25, the list scrolled by 6
  EXPECT_EQ(atBottom.At(16, 24).ch, 0xC8);
  EXPECT_EQ(atBottom.Row(4, 18, 7), "MODEL-6");
  EXPECT_EQ(atBottom.Row(23, 18, 8), "MODEL-25");
  EXPECT_EQ(atBottom.At(17, 23).attr, attr::Normal);
  const CellScreen& back = f.keys.snaps.at(28);
  EXPECT_EQ(back.Row(4, 18, 7), "MODEL-6");  // moving up inside the window does not scroll
  // Row 22 with 6 rows scrolled off is drawn at 4 + 22 - 6 = 20.
  EXPECT_EQ(back.At(17, 20).attr, attr::Normal);
}

TEST(ChooseModel, TakesNameCodeAndPagingSystem) {
  struct Case {
    std::vector<ModelEntry> models;
    std::vector<uint16_t> keys;
    std::string name;
    int code;
  };
  // The code text follows C number prefixes: "012" is octal and gives 10, and 0x123 keeps only its
  // low byte, 0x23. With no models the name stays empty and the code 0.
  const std::vector<Case> cases = {
      {{}, {}, "", 0},
      {{{"ONLY", "0x1A"}}, {}, "ONLY", 0x1A},
      {{{"A", "10"}, {"B", "012"}}, {key::Down, key::Enter}, "B", 10},  // octal
      {{{"A", "10"}, {"B", "0x123"}}, {key::Down, key::Enter}, "B", 0x23},  // one byte
  };
  for (const Case& c : cases) {
    SessionFixture f;
    f.map->models = c.models;
    f.map->pagingSystem = "POCSAG";
    for (uint16_t k : c.keys) f.keys.script.Push(k);
    ChooseModel(f.s);
    EXPECT_EQ(f.s.run.modelName, c.name);
    EXPECT_EQ(f.s.run.modelCode, c.code);
    // The paging system belongs to the map, not to a model, so it is set even when the list is
    // empty.
    EXPECT_EQ(f.s.run.pagingSystem, "POCSAG");
  }
}

}  // namespace
}  // namespace korv
