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

}  // namespace emaki::test
