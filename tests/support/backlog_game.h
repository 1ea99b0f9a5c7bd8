// A small game of a choice, three pages, a message-window button and a
// backlog screen, written as a game folder (script source and PNG
// pictures). The headless end-to-end test and the screenshot check play it.
#pragma once

#include <cstdint>
#include <string>

namespace emaki::test {

// Where the game puts things, in client pixels, and what it reports in its
// registers.
namespace backlog_game {
// The choice: item i is 300 x 50 at (250, 200 + 60 i); the result in @120,
// the path taken in @121 (100 left, 200 right).
inline constexpr int kItemX = 250;
inline constexpr int kItemY = 200;
inline constexpr int kItemStep = 60;
inline constexpr int kRegChoice = 120;
inline constexpr int kRegPath = 121;
// The message-window button: 60 x 30 at (720, 450).
inline constexpr int kButtonX = 720;
inline constexpr int kButtonY = 450;
// The backlog panel: 600 x 400 at (100, 80); its text window (surface 11,
// 520 x 160) at (120, 120); the scroll track (660, 120, 20, 320); the close
// button at (620, 90).
inline constexpr int kPanelX = 100;
inline constexpr int kPanelY = 80;
inline constexpr int kTextSurface = 11;
inline constexpr int kTextX = 120;
inline constexpr int kTextY = 120;
inline constexpr int kTextWidth = 520;
inline constexpr int kTextHeight = 160;
// Where the backlog puts the replayed text in its window (HistoryCtrl 128).
inline constexpr int kReplayOffsetX = 30;
inline constexpr int kReplayOffsetY = 8;
inline constexpr int kTrackX = 660;
inline constexpr int kTrackY = 120;
inline constexpr int kTrackHeight = 320;
inline constexpr int kCloseX = 620;
inline constexpr int kCloseY = 90;
// @110: the page shown (1 to 3); @111: times the backlog opened; @112: the
// history entry it replays; @113: 1 while it is open.
inline constexpr int kRegPage = 110;
inline constexpr int kRegOpened = 111;
inline constexpr int kRegShownEntry = 112;
inline constexpr int kRegOpen = 113;
// Colours (0xRRGGBB) of the pictures.
inline constexpr uint32_t kBackground = 0x282828;
inline constexpr uint32_t kPanel = 0x141E5A;
inline constexpr uint32_t kThumb = 0xFFC800;
inline constexpr uint32_t kCloseNormal = 0xC80000;
inline constexpr uint32_t kButtonNormal = 0x009600;
inline constexpr uint32_t kButtonHovered = 0x00FF00;
inline constexpr uint32_t kItemLeft = 0xC80000;
inline constexpr uint32_t kItemRight = 0x0000C8;
// Page texts: 1, 20 and 10 letters "I", so each page ends further right.
inline constexpr int kPageLetters[3] = {1, 20, 10};
}  // namespace backlog_game

// Writes Script/_system.qbs and Graph/*.png into `dir`; false on a write error.
bool WriteBacklogGame(const std::string& dir);

}  // namespace emaki::test
