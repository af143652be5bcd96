#pragma once
// The "Set Data" editor: one function section of the loaded map, one entry per line,
// each with the values the map allows for it. It changes only the entries' value texts
// and flag words; nothing reaches the pager until the next write (the [PASSWORD]
// screen excepted, see password_screen.h).
#include <string_view>

#include "app/kit/confirm.h"
#include "app/kit/screen_context.h"
#include "app/kit/screen_parts.h"
#include "link/handshake/password.h"

namespace korv {

struct Session;
struct DataChoice;

// What the editor asks of the screen that opens it: the main screen's menu and bar, the
// confirmation dialog and the link. MainScreenHost serves it over the real ones; tests
// serve it with fakes.
class SetDataHost {
 public:
  virtual ~SetDataHost() = default;
  // The main screen's EditMenu: a FunctionSection slot (2..11) or -1.
  virtual int EditMenu() = 0;
  // The main screen's FunctionKeyBar(n).
  virtual void FunctionKeyBar(int bar) = 0;
  // ConfirmOperation with the Default operation: Ok when OK was chosen (defaults reloaded).
  virtual ConfirmChoice ConfirmDefault() = 0;
  // SetPagerPassword with the chosen choice.
  virtual SetPasswordResult SetPagerPassword(const DataChoice& choice) = 0;
  // Clears the pager's password: the password buffer becomes four 0xFF bytes and
  // SendNewPassword runs; its result.
  virtual NewPasswordResult SendClearedPassword() = 0;
  // The link's retry window with a failure text; waits for a key.
  virtual void RetryWindow(std::string_view text) = 0;
};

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

// What the editor takes from the main screen that opens it.
struct SetDataContext {
  ScreenParts parts;
  int& editSectionIndex;  // EditSectionIndex: the section F4 chose, kept for "Set Data again"
  SetDataHost& host;
};

// Runs the editor on FunctionSection slot `section` (-1: the edit menu was left without
// a choice). A [PASSWORD] slot runs the PasswordScreen while on line. Returns the next
// ScreenState: the protocol's main screen (7 for FLEX after Default), SetDataAgain to
// open the editor again on ctx.editSectionIndex, or NextUnit (the password screen's F5).
ScreenState SetDataEditor(SetDataContext& ctx, int section);

}  // namespace korv
