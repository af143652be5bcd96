#pragma once
// The "Set Data" editor: one function section of the loaded map, one entry per line,
// each with the values the map allows for it. It changes only the entries' value texts
// and flag words; nothing reaches the pager until the next write (the [PASSWORD]
// screen excepted, see password_screen.h).
#include "app/setdata/set_data_host.h"

namespace korv {

// Runs the editor on FunctionSection slot `section` (-1: the edit menu was left without
// a choice). A [PASSWORD] slot runs the PasswordScreen while on line. Returns the next
// ScreenState: the protocol's main screen (7 for FLEX after Default), SetDataAgain to
// open the editor again on ctx.editSectionIndex, or NextUnit (the password screen's F5).
ScreenState SetDataEditor(SetDataContext& ctx, int section);

}  // namespace korv
