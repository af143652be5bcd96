#pragma once
// The "Set Data" editor: one function section of the loaded map, one entry per line,
// each with the values the map allows for it. It changes only the entries' value texts
// and flag words; nothing reaches the pager until the next write (the [PASSWORD]
// screen excepted, see password_screen.h).
#include <functional>
#include <string_view>

namespace korv {

struct Session;
struct ScreenContext;
struct DataChoice;

// What the editor takes from the main screen that opens it. The operations of other
// subsystems come in as callables so that the editor runs in a test with fakes.
struct SetDataContext {
  Session& session;
  int& editSectionIndex;  // EditSectionIndex: the section F4 chose, kept for "Set Data again"
  // The main screen's EditMenu: a FunctionSection slot (2..11) or -1.
  std::function<int()> editMenu;
  // The main screen's FunctionKeyBar(n).
  std::function<void(int bar)> functionKeyBar;
  // ConfirmOperation with the Default operation: 0 when OK was chosen (defaults reloaded).
  std::function<int()> confirmDefault;
  // SetPagerPassword with the chosen choice: 1 when the pager took the new password.
  std::function<int(const DataChoice&)> setPagerPassword;
  // Clears the pager's password: the password buffer becomes four 0xFF bytes and
  // SendNewPassword runs; its result (1 accepted).
  std::function<int()> sendClearedPassword;
  // The link's retry window with a failure text; waits for a key.
  std::function<void(std::string_view text)> retryWindow;
};

// The context over the real main screen, confirmation dialog and link.
SetDataContext WireSetDataContext(Session& session, ScreenContext& screen);

// Next ScreenState values the editor returns.
inline constexpr int kNextPocsagMain = 0;
inline constexpr int kNextFlexMain = 1;
inline constexpr int kNextSetDataAgain = 3;
inline constexpr int kNextUnit = 5;
inline constexpr int kNextFlexMainFresh = 7;
inline constexpr int kNextErmesMain = 8;

// Runs the editor on FunctionSection slot `section` (-1: the edit menu was left without
// a choice). A [PASSWORD] slot runs the PasswordScreen while on line. Returns the next
// ScreenState: the protocol's main screen (0, 1 or 8; 7 for FLEX after Default), 3 to
// open the editor again on ctx.editSectionIndex, or 5 (the password screen's F5).
int SetDataEditor(SetDataContext& ctx, int section);

}  // namespace korv
