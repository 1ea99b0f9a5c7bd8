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

}  // namespace
}  // namespace emaki::test
