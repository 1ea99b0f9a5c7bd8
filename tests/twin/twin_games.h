// The games the twin runs play: small game folders written by the test,
// each ending by itself (status 32) without a key, so that a straight play
// and its twin go the same way from start to end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {

inline constexpr int kEndedByScript = 32;

inline void PutLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A mono 22050 Hz 16-bit WAV of `ms` milliseconds of a square wave.
inline Bytes SquareWave(int ms) {
  const uint32_t frames = 22050u * static_cast<uint32_t>(ms) / 1000u;
  Bytes w = {'R', 'I', 'F', 'F'};
  PutLe(w, 36 + frames * 2, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);
  PutLe(w, 1, 2);
  PutLe(w, 22050, 4);
  PutLe(w, 22050 * 2, 4);
  PutLe(w, 2, 2);
  PutLe(w, 16, 2);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  PutLe(w, frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) PutLe(w, (i / 50) % 2 ? 0x2000 : 0xE000, 2);
  return w;
}

// Six pages, each loading the two registered pictures onto listed surfaces
// shown by listed objects, moving them, counting in registers and local
// variables, with a thread on object 1 that counts its own ticks between
// pages and a call frame around the pages.
inline std::string PagesScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"room\"\n"
         "IFileSet 2, \"chara\"\n"
         "ISurfSet 2\n"
         "ISurfSet 3\n"
         "IChrSet 0\n"
         "IChrSet 1\n"
         "@100 = 0\n"
         "Call \"pages\"\n"
         "IPageStart 90, 0\n"
         "@120 = 77\n"
         "Wait 3\n"
         "IPageEnd 0, 0\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":pages\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "LoadPic 2, \"room\"\n"
         "CMake 0, 2, 0, 0, 8, 8, @100, 0, 0, 0\n"
         "CShow 0, 1\n"
         "LoadPic 3, \"chara\"\n"
         "CMake 1, 3, 0, 0, 8, 8, 10, @100, 0, 1\n"
         "CShow 1, 1\n"
         "@200 = @100 * 3\n"
         "IGblFlgSet 40, 1\n"
         "Wait 5\n"
         "IPageEnd 0, 0\n"
         "If @100 < 6, \"pages\"\n"
         "Return\n";
}

inline void WritePagesGame(const TempGameDir& game, const std::string& script = PagesScript()) {
  game.Write("Graph/room.png", SolidRgbPng(8, 8, 200, 10));
  game.Write("Graph/chara.png", SolidRgbPng(8, 8, 20, 100));
  game.Write("Script/_system.qbs", script);
}

// At every page start from the second on the game holds what the pages and
// the user interface leave standing between pages: the map screen's
// sprites, a looping sound with its loop points, the menus' own sounds on
// channels 29 to 31 (their files beside the game), registered music, an
// open popup menu (not modal), a selection menu's items, a control window
// with an item, a text-input field with text, the backlog (the script is
// registered, so its pages make entries), listed objects bound to effects
// with parameters of several kinds, and a thread on a listed object whose
// wait runs across pages. The pages' objects that show nothing name
// objects that are never made.
inline std::string SceneStateScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"room\"\n"
         "IFileSet 2, \"bgm\"\n"
         "IFileSet 3, \"_system.qbs\"\n"
         "ISurfSet 2\n"
         "IChrSet 0\n"
         "IChrSet 10\n"
         "IChrSet 20\n"
         "IChrSet 21\n"
         "IChrSet 22\n"
         "SMake 5, 8, 8, 0\n"
         "SMake 6, 40, 20, 0\n"
         "CMake 10, 5, 0, 0, 8, 8, 0, 0, 0, 0\n"
         "CAnime 10, \"t\"\n"
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "Wait 2\n"
         "If @100 > 1, \"later\"\n"
         "LoadPic 2, \"room\"\n"
         "CMake 0, 2, 0, 0, 8, 8, 10, 10, 0, 0\n"
         "CShow 0, 1\n"
         "CMake 20, 5, 0, 0, 8, 8, 20, 0, 0, 0\n"
         "CExtDraw 20, 2\n"
         "CExtPrm 20, 0, 501\n"
         "CExtPrm 20, 3, 7\n"
         "CMake 21, 5, 0, 0, 8, 8, 30, 0, 0, 0\n"
         "CExtDraw 21, 6\n"
         "CExtPrm 21, 1, 33\n"
         "CExtPrm 21, 2, 4, 16\n"
         "CMake 22, 5, 0, 0, 8, 8, 40, 0, 0, 0\n"
         "CExtDraw 22, 17\n"
         "CExtPrm 22, 18, -5\n"
         "RegSetStr 40, 5, \"hum\"\n"
         "@45 = 4\n"
         "@46 = 1000\n"
         "@47 = 5000\n"
         "@48 = 100\n"
         "@49 = 100\n"
         "PcmPlay 4, \"hum\", 1000, 5000, 100, 100\n"
         "MPlay 2, \"bgm\", 0, 0, 80, 60\n"
         "MenuInit\n"
         "SetMenu 0, 940, 1\n"
         "SetMenu 1, 941, 1\n"
         "MenuCSet 942\n"
         "SetMenuRect 10, 10, 100, 50\n"
         "MenuCtrl -1, 0, 0, 1, 3, 943, 1, 2, 3, 4\n"
         "MenuCtrl -1, 0, 4096, 0, 2, 3, 944, 5, 6, 7, 8\n"
         "IMMCtrl -1, 128, 0, 945, 80, 40, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0\n"
         "IMMCtrl -1, 144, 0, \"Taro\"\n"
         "EvtCtrl 0\n"
         "EvtCtrl 3, 1, \"park\", 100, 300, 10, 100, 200, 0, 0, -1, 0, -1, 0, -1\n"
         "EvtCtrl 4, \"none\", 0\n"
         "EvtCtrl 4, \"walk\", 21, 611, 2, 1, 1, 0, -1, 1, 0, 100, 10, 1, 1, 1\n"
         "EvtCtrl 24, 2, 1\n"
         "EvtCtrl 240\n"
         "ExCmdCtrl -1, 1, 3, 0, 0x80000000, 1, 0, 0, 0, 0, 0x300, 0\n"
         "ExCmdCtrl -1, 1, 3, 1, 6, -1, 300, 0, 0, 40, 20, 0, 0, 700, 10, 0, 100\n"
         "ExCmdCtrl -1, 1, 3, 2, 6, -1, 301, 0, 0, 40, 10, 0, 0, 0, 0, 0, 101\n"
         "ExCmdCtrl -1, 1, 3, 3, 6, -1, 0, 0, 10, 40, 10, 0, 0\n"
         "ExCmdCtrl -1, 19, 3, 0, 0x301\n"
         ":later\n"
         "Wait 5\n"
         "IPageEnd 999, 0\n"
         "If @100 < 4, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":t\n"
         "Wait 12\n"
         "Jump \"t\"\n";
}

inline void WriteSceneStateGame(const TempGameDir& game) {
  game.Write("Graph/room.png", SolidRgbPng(8, 8, 200, 10));
  game.Write("Graph/mppos999.png", SolidRgbPng(16, 16, 10, 200));
  game.Write("Sound/hum.wav", SquareWave(400));
  game.Write("Sound/bgm.wav", SquareWave(600));
  for (const char* name : {"SEcmove", "SEok", "SEcancel"})
    game.Write(std::string("Sound/") + name + ".wav", SquareWave(50));
  game.Write("Script/_system.qbs", SceneStateScript());
}

}  // namespace emaki::test
