#pragma once
// The Set Data editor's host over the real main screen, confirmation dialog and link.
#include "app/setdata/set_data_host.h"

namespace korv {

struct Session;

// The host over the real main screen, confirmation dialog and link.
class MainScreenHost : public SetDataHost {
 public:
  MainScreenHost(Session& session, ScreenContext& screen) : session_(session), screen_(screen) {}
  int EditMenu() override;
  void FunctionKeyBar(int bar) override;
  ConfirmChoice ConfirmDefault() override;
  SetPasswordResult SetPagerPassword(const DataChoice& choice) override;
  NewPasswordResult SendClearedPassword() override;
  void RetryWindow(std::string_view text) override;

 private:
  Session& session_;
  ScreenContext& screen_;
};

}  // namespace korv
