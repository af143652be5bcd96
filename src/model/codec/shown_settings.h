#pragma once
// A model's settings as a person reads them: every entry a screen lists, with its
// value in the screen's own form (choice labels, address and capcode cells, FLEX
// type, phase and frame names, frequencies in MHz, names as text) beside a raw value
// that tells two images apart where the screen's form would not. Built from the
// decoded values, so an image, a data file and a pager read over the link compare.
#include <string>
#include <string_view>
#include <vector>

#include "model/codec/decode.h"
#include "model/rommap/rommap.h"

namespace korv {

struct ShownSetting {
  std::string section;  // the edit menu's title, "Address", "Capcode" or "Frequency"
  std::string key;      // the entry's item name in the map
  std::string label;    // the entry's display text
  std::string value;    // as the screens show it
  std::string raw;      // the value in one canonical text: numbers in decimal, other bytes as \xNN
  std::string unit;     // "MHz" for a frequency, else empty
};

// Every setting of the decoded model in map order, section by section as the data
// file holds them: the address or capcode list (not the GROUP and BATCH fields, which
// follow from the addresses), the listed entries of each edit menu (not the password),
// the frequency list. The FLEX side tables come from `tables`, the display flags from
// the map.
std::vector<ShownSetting> ShownSettings(const RomMap& map, const CodecTables& tables);

// "280.0125 MHz"; a value without digits ("No function") goes without its unit.
std::string ValueWithUnit(const ShownSetting& setting);

// "Section / Label: A -> B" for each setting whose value or raw value differs, in
// order; a pair whose values read the same shows the raw values after them. Both
// lists come from the same map and model.
std::vector<std::string> SettingDifferences(const std::vector<ShownSetting>& a, const std::vector<ShownSetting>& b);

}  // namespace korv
