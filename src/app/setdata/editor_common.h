#pragma once
// Pieces the Set Data editor and the password screen share.
#include "app/setdata/set_data_host.h"
#include "model/rommap/rommap.h"
#include "model/setdata/entry_view.h"

namespace korv {

struct Ui;

// The choice line on screen: three cells visible from `first`, `sel` the selected one.
struct ChoiceView {
  ChoiceLine line;
  int first = 0;
  int sel = 0;

  // Shows the page of three cells that holds the cell matching the value.
  void Build(const FunctionEntry& e);
  int Cell() const { return first + sel; }
  void Draw(Ui& ui, int x, int y) const;
  void Left(Ui& ui, int x, int y);
  void Right(Ui& ui, int x, int y);
};

// The protocol's main screen: POCSAG 0, FLEX 1 (7 after Default), ERMES 8, else 0.
ScreenState MainScreenResult(const RomMap& map, bool defaultsApplied);

// Clears the editor's area and returns the number of windows open below it.
int OpenEditorArea(Ui& ui);
// Every exit: closes the windows down to `depth` and clears the area again.
void CloseEditorArea(Ui& ui, int depth);

// F4: the EditMenu; true when a section was chosen (kept in ctx.editSectionIndex).
bool ChooseAnotherSection(SetDataContext& ctx);

// The password screen over windows down to `depth`.
ScreenState PasswordScreen(SetDataContext& ctx, int section, int depth);

}  // namespace korv
