/*
 * Ties each protocol to its main screen: the screen states, the key bar, the rows of the address
 * choice and the frequency panel. One constant table holds this, and the functions below read it
 * through FindScreens. That gives null for a protocol without a row, so callers need a fallback;
 * here it is the POCSAG state or the FLEX and ERMES bar.
 */
#include "app/kit/protocol_screens.h"

#include <array>

#include "app/kit/function_key_bar.h"
#include "model/rommap/protocol_traits.h"
#include "model/rommap/rommap.h"

namespace korv {
namespace {

// Takes the area arguments only to fit the table's function pointer.
int FlexErmesMainBar(bool, bool, bool onLine) { return FlexErmesBar(onLine); }

constexpr std::array<ProtocolScreens, 3> kScreens{{
    {kPocsag, ScreenState::PocsagMain, ScreenState::PocsagMain, PocsagBar, 17, 17, PanelModel::Pocsag,
     PanelModel::Pocsag},
    {kFlex, ScreenState::FlexMain, ScreenState::FlexFresh, FlexErmesMainBar, 11, 14, PanelModel::Flex,
     PanelModel::FlexCapcodeE},
    {kErmes, ScreenState::ErmesMain, ScreenState::ErmesMain, FlexErmesMainBar, 17, 17, PanelModel::Ermes,
     PanelModel::Ermes},
}};

}  // namespace

const ProtocolScreens* FindScreens(uint16_t protocol) { return RowOfProtocol(kScreens, protocol); }

ScreenState MainStateOf(uint16_t protocol, bool defaultsApplied) {
  const ProtocolScreens* row = FindScreens(protocol);
  if (row == nullptr) return ScreenState::PocsagMain;
  return defaultsApplied ? row->afterDefaults : row->main;
}

void DrawMainBar(const ScreenParts& parts, const ScreenContext& screen) {
  const ProtocolScreens* row = FindScreens(parts.map.protocol);
  if (row == nullptr) {
    DrawFlexErmesBar(parts);
    return;
  }
  FunctionKeyBar(parts, row->bar(parts.map.AreaMode, screen.singleArea != 0, parts.run.onLine != 0));
}

}  // namespace korv
