#pragma once
// A window library over a cell screen with scripted keys; each key read also keeps a
// copy of the screen as it stood when the key was asked for.
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "ui/ui.h"

namespace korv::test {

class SnapshotKeys : public KeySource {
 public:
  explicit SnapshotKeys(const CellScreen& screen) : screen_(screen) {}
  uint16_t ReadFull() override {
    snaps.push_back(screen_);
    return script.ReadFull();
  }
  uint16_t PollFull() override { return script.PollFull(); }

  ScriptedKeys script;
  std::vector<CellScreen> snaps;  // one per key read

 private:
  const CellScreen& screen_;
};

struct UiFixture {
  CellScreen screen;
  SnapshotKeys keys{screen};
  Ui ui{screen, keys};

  void Keys(std::initializer_list<uint16_t> codes) {
    for (auto c : codes) keys.script.Push(c);
  }
  // Fills the screen with a recognisable pattern so restores can be checked.
  void Pattern() {
    for (int y = 0; y < kScreenRows; ++y)
      for (int x = 0; x < kScreenCols; ++x)
        screen.At(x, y) = Cell{static_cast<uint8_t>('a' + (x + y) % 26), static_cast<uint8_t>((x * 7 + y) & 0x7F)};
  }
};

}  // namespace korv::test
