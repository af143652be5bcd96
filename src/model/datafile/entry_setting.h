#pragma once
// One setting of a loaded model changed by name, headless, as the screens' editors
// would change it: an address or capcode as its editor takes it (or "No Function", as
// the address edit choice clears it), a choice by its label, a number, text or
// character-table value as its box takes it, a frequency in MHz. Every check of the
// editor applies; a refused value changes nothing. Model logic only: no message box,
// the editor's message comes back as text.
//
// The API that romtool write --set and a plan of pagers use, row after row:
//   SetNames(map)                    every name a setting takes, in screen order
//   FindSetting(map, name)           the entry a name reaches (a key, else a display text)
//   ApplySetting(model, name, value) the editor's checks, then the value stored
//   SettingText(map, tables, entry)  the value in the form ApplySetting takes back
// A model loaded once can take many rows: copy the RomMap and CodecTables per row.
#include <string>
#include <string_view>
#include <vector>

#include "model/codec/decode.h"
#include "model/rommap/rommap.h"

namespace korv {

// What a setting works on: the model's entries and the side tables the address rules
// keep (FLEX slots, ERMES batches).
struct SettingModel {
  RomMap& map;
  CodecTables& tables;
  bool flexSameFrame = false;  // the -F option: a capcode must fall in its reference slot's frame
};

// One entry that can be set, with the two names that reach it.
struct SettingName {
  std::string key;      // the entry's key, as a data file names it
  std::string display;  // its display text, as the screens title it
  EntryRef entry;
};
// The entries a setting reaches, in the order the screens show them: the addresses or
// capcodes, the listed entries of each edit menu, then the frequencies. Fixed data,
// GROUP entries, the password and entries without a choice are not among them.
std::vector<SettingName> SetNames(const RomMap& map);

// The entry `name` names: a key, else a display text, ASCII case ignored. An invalid
// reference when none does, or when a display text names more than one entry.
EntryRef FindSetting(const RomMap& map, std::string_view name);

enum class [[nodiscard]] SettingResult {
  Ok,           // the value is set (a message may tell what else the editor changed)
  UnknownName,  // no entry has that name; nothing changed
  Refused,      // the editor refuses the value (its message); nothing changed
};

// Sets the entry `name` names to `value` as its editor would: the value text, flags and
// side tables change only when the value is accepted. *message (when given) gets the
// editor's message: the refusal's ("Input ID Error !!", "Group Mismatch Error.", ...),
// or after Ok what the editor changed beside it ("2nd_Batch was changed, ...") or "".
SettingResult ApplySetting(SettingModel& model, std::string_view name, std::string_view value,
                           std::string* message = nullptr);

// The entry's value as ApplySetting takes it back: an address or capcode as its list
// cell shows it, with an ADDRESSMA entry's letter after it and a FLEX capcode's letter
// before it ("No Function" when none); a choice's label, a number, the text of a
// field; a frequency in MHz as its cell shows it ("280.0125"). For logs and dry runs.
std::string SettingText(const RomMap& map, const CodecTables& tables, EntryRef entry);

}  // namespace korv
