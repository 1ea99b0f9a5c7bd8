// The real program on a game whose pictures do not load: each one is named
// once on its stderr with the cause, for direct and queued loads and the
// two compositing loads, however often the game asks; the cursor sheet the
// start-up looks for, which this game does not have, stays quiet. With
// EMAKI_LOG=graphics the debug line of each failed load comes as well.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "program_run.h"
#include "support/fbx_encoder.h"
#include "support/pack_writer.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// `log`: EMAKI_LOG (null: unset, as a player runs it).
ProgramRun RunLogged(const std::string& game, const char* log) { return RunProgram(game, {{"EMAKI_LOG", log}}); }

// 0x20: the end the script asks for with register 10.
constexpr int kEnded = 32;

// An opaque 64 x 64 PNG.
Bytes RampPng() {
  PngLayout layout;
  layout.width = 64;
  layout.height = 64;
  for (uint32_t y = 0; y < layout.height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < layout.width; ++x) {
      row.insert(row.end(), {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 0});
    }
    layout.rows.push_back(row);
  }
  return WritePng(layout);
}

// The five ways a picture fails, each twice: loaded directly (into 5) and
// queued (into 6 to 10, prefixed q).
void WriteFailingPictures(const TempGameDir& game) {
  Bytes cut = RampPng();
  cut.resize(cut.size() / 2);
  const std::string text(200, 'x');
  BmpLayout bmp;
  bmp.width = 4;
  bmp.height = 4;
  bmp.rows.assign(4, Bytes(12, 7));
  Bytes badHeader = WriteBmp(bmp);
  PutU32(badHeader, 10, 5000);  // the pixels would start past the end
  for (const std::string prefix : {"", "q"}) {
    ASSERT_TRUE(game.Write("Graph/" + prefix + "cut.png", cut));
    ASSERT_TRUE(game.Write("Graph/" + prefix + "junk.png", text));
    ASSERT_TRUE(game.Write("Graph/" + prefix + "empty.png", std::string()));
    ASSERT_TRUE(game.Write("Graph/" + prefix + "badhead.bmp", badHeader));
  }
  ASSERT_TRUE(game.Write("Graph/good.png", RampPng()));
}

std::string FailingScript() {
  // Surfaces to composite onto, and for the queued loads: a wait answers
  // only for a surface that is there.
  std::string script = ":s\n";
  for (int slot : {7, 8, 9, 10, 20, 21}) script += "SMake " + std::to_string(slot) + ", 64, 64\n";
  for (int round = 0; round < 2; ++round) {
    const std::string r = std::to_string(round);
    script +=
        "LoadPic 5, \"Graph\\nosuch.png\"\n"
        "LoadPic 5, \"cut\"\n"
        "LoadPic 5, \"junk\"\n"
        "LoadPic 5, \"empty\"\n"
        "LoadPic 5, \"badhead\"\n"
        "LoadPic 6, \"qnosuch\", 0x10000\n"
        "LoadPic 7, \"qcut\", 0x10000\n"
        "LoadPic 8, \"qjunk\", 0x10000\n"
        "LoadPic 9, \"qempty\", 0x10000\n"
        "LoadPic 10, \"qbadhead\", 0x10000\n"
        "SAsyncCtrl 1, -1\n";
    // Until each queued failure is in.
    for (int slot = 7; slot <= 10; ++slot) {
      const std::string wait = "w" + r + "_" + std::to_string(slot);
      const std::string in = "d" + r + "_" + std::to_string(slot);
      script += ":" + wait + "\nSAsyncCtrl 2, 60, " + std::to_string(slot) + "\nIf @60 \"" + in +
                "\"\nWait 1\nJump \"" + wait + "\"\n:" + in + "\n";
    }
    script +=
        "LoadPicAdd 20, 0, 0, \"addnone\"\n"
        "LoadPicAddA 20, 21, 0, 0, \"good\", \"masknone\"\n"
        "LoadPicAddA 20, 21, 0, 0, \"colnone\", \"good\"\n"
        "Wait 1\n";
  }
  return script + "Wait 2\n@10 = 1\nWait 100\n";
}

const std::multiset<std::string> kRefusals = {
    "Graph/nosuch.png: not found in the game folder or its packs",
    "Graph/cut.png: its PNG data is damaged (the picture stays blank)",
    "Graph/junk.png: not a PNG or BMP picture",
    "Graph/empty.png: not a PNG or BMP picture",
    "Graph/badhead.bmp: its BMP header does not read",
    "qnosuch: not found in the game folder or its packs",
    "Graph/qcut.png: its PNG data is damaged (the picture stays blank)",
    "Graph/qjunk.png: not a PNG or BMP picture",
    "Graph/qempty.png: not a PNG or BMP picture",
    "Graph/qbadhead.bmp: its BMP header does not read",
    "addnone: not found in the game folder or its packs",
    "masknone: not found in the game folder or its packs",
    "colnone: not found in the game folder or its packs",
};

TEST(RefusedPicturesProgram, EachPictureThatDoesNotLoadIsNamedOnceWithItsCause) {
  TempGameDir game;
  WriteFailingPictures(game);
  ASSERT_TRUE(game.Write("Script/_system.qbs", FailingScript()));
  const ProgramRun run = RunLogged(game.path(), nullptr);
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(Lines(run.errors), kRefusals) << run.errors;
}

TEST(RefusedPicturesProgram, TheGraphicsLogAddsTheLoadErrorLineOfEachFailedLoad) {
  TempGameDir game;
  WriteFailingPictures(game);
  ASSERT_TRUE(game.Write("Script/_system.qbs", FailingScript()));
  const ProgramRun run = RunLogged(game.path(), "graphics");
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::multiset<std::string> lines = Lines(run.errors);
  for (const std::string& refusal : kRefusals) EXPECT_EQ(lines.count(refusal), 1u) << refusal << "\n" << run.errors;
  for (const char* name : {"Graph\\nosuch.png", "cut", "junk", "empty", "badhead", "qnosuch", "qcut", "qjunk", "qempty",
                           "qbadhead", "addnone", "masknone", "colnone"}) {
    const std::string line = std::string("DXGLloadSurf:Surface Load Error:[") + name + "]";
    EXPECT_EQ(lines.count(line), 2u) << line << " once for each of the two loads\n" << run.errors;
  }
}

// Pictures the file layer cannot hand over: FBX data that does not unpack
// and packed entries that do not unscramble. Each is one line, the
// picture's own, carrying the file layer's cause, however often the game
// loads it, directly and queued.
TEST(RefusedPicturesProgram, AnFbxOrScrambledPictureThatDoesNotReadNamesItsCauseOnce) {
  TempGameDir game;
  const Bytes plain = RampPng();
  // A literal byte, then a copy from 792 bytes back: before the start.
  const Bytes damaged = FbxFile(100, {0x08, 'a', 0x62, 0xFF}, "PNG");
  // A run of two bytes and a block's two closing marks; then the stream
  // ends, 98 bytes short.
  const Bytes cut = FbxFile(100, {0x0D, 0x00, 'P', 'N', 0xC0, 0x03, 0xC0}, "PNG");
  Bytes otherVersion = EncodeFbx(plain, "PNG");
  otherVersion[3] = 2;
  ASSERT_TRUE(game.Write("Graph/badfbx.fbx", damaged));
  ASSERT_TRUE(game.Write("Graph/cutfbx.fbx", cut));
  ASSERT_TRUE(game.Write("Graph/vtwo.fbx", otherVersion));
  ASSERT_TRUE(game.Write("Graph/good.png", plain));
  // Entries marked scrambled that never were: their trailers do not fit.
  PackWriter pictures("Graph\\");
  pictures.Add("scr.png", Bytes(64, 'x'));
  pictures.Add("scrodd.png", Bytes(61, 'x'));
  Bytes pack = pictures.Build();
  const size_t directory = GetLe32(pack, 8);
  for (size_t entry = 0; entry < 2; ++entry) pack[directory + entry * 24] |= 1;
  ASSERT_TRUE(game.Write("KZ7V_Grp.fpk", pack));
  std::string script = ":s\nSMake 7, 8, 8\n";
  for (int round = 0; round < 2; ++round) {
    const std::string r = std::to_string(round);
    for (const char* name : {"badfbx.fbx", "cutfbx.fbx", "vtwo.fbx", "scr.png", "scrodd.png"}) {
      script += "LoadPic 5, \"" + std::string(name) + "\"\n";
      script += "LoadPic 7, \"" + std::string(name) + "\", 0x10000\n";
    }
    script += "SAsyncCtrl 1, -1\n";
    script += ":w" + r + "\nSAsyncCtrl 2, 60, 7\nIf @60, \"d" + r + "\"\nWait 1\nJump \"w" + r + "\"\n:d" + r + "\n";
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + "Wait 2\n@10 = 1\nWait 100\n"));
  const ProgramRun run = RunLogged(game.path(), nullptr);
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string noScramble = "its scrambled contents do not unscramble (the length in their trailer does not fit";
  EXPECT_EQ(Lines(run.errors),
            (std::multiset<std::string>{
                "Graph/badfbx.fbx: its FBX data is damaged",
                "Graph/cutfbx.fbx: its FBX data is damaged (it ends short of its 100 bytes)",
                "Graph/vtwo.fbx: not FBX data (it does not begin with \"FBX\" and version 1)",
                "Graph/scr.png: " + noScramble + " their 64 bytes: another key, or damaged data)",
                "Graph/scrodd.png: its scrambled contents are 61 bytes, not a scrambled block (a multiple of 4, at "
                "least 8)",
            }))
      << run.errors;
}

}  // namespace
}  // namespace emaki::test
