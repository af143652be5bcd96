#include "link/line/link_screens.h"

namespace korv {

namespace {

constexpr StatusLine kConnectPager[] = {
    {"Connect your pager", 25, 10},
    {"and Switch its power ON", 25, 12},
    {"If it sounds 3 brief beep tones,", 25, 14},
    {"HIT ANY KEY", 25, 17},
    {"Esc-Exit", 55, 19},
};
constexpr StatusLine kNotConnected[] = {{"ATTENTION! Pager is NOT CONNECTED", 20, 10}};
constexpr StatusLine kNoAccess[] = {{"ATTENTION! Pager does NOT allow accessing", 20, 10}};
constexpr StatusLine kReaderNotConnected[] = {{"ATTENTION! ID-ROM read/writer is NOT CONNECTED", 17, 10}};
// What the NOT CONNECTED screens say under their first line.
constexpr StatusLine kRetryAdvice[] = {
    {"Make sure the connection and RETRY", 20, 12},
    {"Switch the Power ON form OFF,again", 20, 14},
    {"If it sounds 3 brief beep tones,", 20, 16},
    {"HIT ANY KEY", 25, 18},
};
constexpr StatusLine kLockedUp[] = {
    {"Your pager is locked up", 20, 10},
    {"and can not access to", 20, 12},
    {"this code programmer.", 20, 14},
    {"Please consult with ZAV.", 20, 16},
};
constexpr std::span<const StatusLine> kNoLines{};

constexpr StatusLayout kLayouts[] = {
    {StatusScreen::ConnectPager, 12, kConnectPager, kNoLines},
    {StatusScreen::NotConnected, 12, kNotConnected, kRetryAdvice},
    {StatusScreen::NoAccess, 12, kNoAccess, kRetryAdvice},
    {StatusScreen::LockedUp, 12, kLockedUp, kNoLines},
    {StatusScreen::ReaderNotConnected, 12, kReaderNotConnected, kRetryAdvice},
};

}  // namespace

const StatusLayout& StatusScreenLayout(StatusScreen screen) {
  for (const StatusLayout& layout : kLayouts)
    if (layout.screen == screen) return layout;
  return kLayouts[0];
}

std::string StatusScreenText(StatusScreen screen) {
  std::string text;
  for (const StatusLine& line : StatusScreenLayout(screen).lines) {
    if (!text.empty()) text += ' ';
    text += line.text;
  }
  return text;
}

}  // namespace korv
