#include "app/setdata/password_screen.h"

#include "app/kit/function_key_bar.h"
#include "app/kit/screen_context.h"
#include "app/setdata/editor_common.h"
#include "link/line/link_screens.h"
#include "model/rommap/rommap.h"
#include "ui/ui.h"

namespace korv {

namespace {

constexpr int kWinX = 3, kWinY = 4, kWinW = 74, kWinH = 4;
constexpr int kLineX = 5, kLineY = 6, kTitleY = 5;

}  // namespace

ScreenState PasswordScreen(SetDataContext& ctx, int section, int depth) {
  Ui& ui = ctx.parts.ui;
  auto entry = [&]() -> FunctionEntry& {
    return ctx.parts.map.sections[static_cast<size_t>(section)].entries.front();
  };
  auto close = [&] { CloseEditorArea(ui, depth); };
  auto draw = [&] {
    const std::string& title = ctx.parts.map.sections[static_cast<size_t>(section)].title;
    OpenWindow(ui, kWinX, kWinY, kWinW, kWinH, attr::Popup);
    ClearArea(ui, kLineX, kLineY, kEntryLineWidth, 1, attr::List);
    PutText(ui, Displayable(title), (79 - static_cast<int>(title.size())) / 2, kTitleY, attr::Popup);
    ctx.host.FunctionKeyBar(kBarSetData);
  };

  draw();
  ChoiceView choice;
  choice.Build(entry());
  choice.Draw(ui, kLineX, kLineY);

  for (;;) {
    switch (uint16_t k = GetKey(ui)) {
      case key::Enter:
      case key::Space: {
        FunctionEntry& e = entry();
        if (choice.line.dataOnly) break;
        if (choice.line.nullCell && choice.Cell() == 0) {
          if (ctx.host.SendClearedPassword() == NewPasswordResult::Accepted) ShowMessageText(ui, kMsgOk, kTextSuccessful);
          else ctx.host.RetryWindow(kTextWriteFailed);
          break;
        }
        const size_t index = static_cast<size_t>(choice.Cell() - (choice.line.nullCell ? 1 : 0));
        if (index < e.choices.size() && ctx.host.SetPagerPassword(e.choices[index]) == SetPasswordResult::Set) {
          close();
          return MainScreenResult(ctx.parts.map, false);
        }
        break;
      }
      case key::F4:
        if (ChooseAnotherSection(ctx)) {
          close();
          return ScreenState::SetDataAgain;
        }
        break;
      case key::F5:
        close();
        return ScreenState::NextUnit;
      case key::F9:
        if (ctx.host.ConfirmDefault() == ConfirmChoice::Ok) {
          // The map is new: the dialog's window goes, the screen is drawn again over it.
          while (WindowCount(ui) > depth + 1) CloseWindow(ui);
          choice.Build(entry());
          choice.first = 0;
          choice.sel = 0;
        }
        ctx.host.FunctionKeyBar(kBarSetData);
        choice.Draw(ui, kLineX, kLineY);
        break;
      case key::F10:
        close();
        return MainScreenResult(ctx.parts.map, false);
      case key::Left:
        choice.Left(ui, kLineX, kLineY);
        break;
      case key::Right:
        choice.Right(ui, kLineX, kLineY);
        break;
      default:
        (void)k;
        break;
    }
  }
}

ScreenState PasswordScreen(SetDataContext& ctx, int section) {
  const int depth = OpenEditorArea(ctx.parts.ui);
  return PasswordScreen(ctx, section, depth);
}

}  // namespace korv
