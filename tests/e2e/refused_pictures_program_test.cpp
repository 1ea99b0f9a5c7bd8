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

// Each line names the statement that asked first (a queued load the one that
// queued it) and the file: as it is when it is there, else as asked with
// the folder and extensions it was looked for with.
std::multiset<std::string> Refusals(const std::string& script) {
  const auto at = [&](const std::string& statement) { return PlaceOf(script, statement); };
  const std::string missing = ": not found in the game folder or its packs";
  const std::string tried = " (.fbx, .bmp, .png, .dds)";
  const std::string blank = ": its PNG data is damaged (the picture stays blank)";
  const std::string notPicture = ": not a PNG or BMP picture";
  const std::string badHeader = ": its BMP header does not read";
  return {
      at("LoadPic 5, \"Graph\\nosuch.png\"") + "LoadPic: Graph/nosuch (.png, .fbx, .bmp, .dds)" + missing,
      at("LoadPic 5, \"cut\"") + "LoadPic: Graph/cut.png" + blank,
      at("LoadPic 5, \"junk\"") + "LoadPic: Graph/junk.png" + notPicture,
      at("LoadPic 5, \"empty\"") + "LoadPic: Graph/empty.png" + notPicture,
      at("LoadPic 5, \"badhead\"") + "LoadPic: Graph/badhead.bmp" + badHeader,
      at("LoadPic 6, \"qnosuch\"") + "LoadPic: Graph/qnosuch" + tried + missing,
      at("LoadPic 7, \"qcut\"") + "LoadPic: Graph/qcut.png" + blank,
      at("LoadPic 8, \"qjunk\"") + "LoadPic: Graph/qjunk.png" + notPicture,
      at("LoadPic 9, \"qempty\"") + "LoadPic: Graph/qempty.png" + notPicture,
      at("LoadPic 10, \"qbadhead\"") + "LoadPic: Graph/qbadhead.bmp" + badHeader,
      at("LoadPicAdd 20, 0, 0, \"addnone\"") + "LoadPicAdd: Graph/addnone" + tried + missing,
      at("LoadPicAddA 20, 21, 0, 0, \"good\", \"masknone\"") + "LoadPicAddA: Graph/masknone" + tried + missing,
      at("LoadPicAddA 20, 21, 0, 0, \"colnone\"") + "LoadPicAddA: Graph/colnone" + tried + missing,
  };
}

TEST(RefusedPicturesProgram, EachPictureThatDoesNotLoadIsNamedOnceWithItsCause) {
  TempGameDir game;
  WriteFailingPictures(game);
  const std::string script = FailingScript();
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  const ProgramRun run = RunLogged(game.path(), nullptr);
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(Lines(run.errors), Refusals(script)) << run.errors;
}

TEST(RefusedPicturesProgram, TheGraphicsLogAddsTheLoadErrorLineOfEachFailedLoad) {
  TempGameDir game;
  WriteFailingPictures(game);
  const std::string script = FailingScript();
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  const ProgramRun run = RunLogged(game.path(), "graphics");
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::multiset<std::string> lines = Lines(run.errors);
  for (const std::string& refusal : Refusals(script))
    EXPECT_EQ(lines.count(refusal), 1u) << refusal << "\n" << run.errors;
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
  // Said at the first load of each, the direct one.
  const auto at = [&](const char* name) {
    return PlaceOf(script, "LoadPic 5, \"" + std::string(name)) + "LoadPic: Graph/" + name + ": ";
  };
  const std::string noScramble = "its scrambled contents do not unscramble (the length in their trailer does not fit";
  EXPECT_EQ(Lines(run.errors),
            (std::multiset<std::string>{
                at("badfbx.fbx") + "its FBX data is damaged",
                at("cutfbx.fbx") + "its FBX data is damaged (it ends short of its 100 bytes)",
                at("vtwo.fbx") + "not FBX data (it does not begin with \"FBX\" and version 1)",
                at("scr.png") + noScramble + " their 64 bytes: another key, or damaged data)",
                at("scrodd.png") + "its scrambled contents are 61 bytes, not a scrambled block (a multiple of 4, at "
                                   "least 8)",
            }))
      << run.errors;
}

// A misspelt name, an empty one and a packed picture that is not one: the
// first two as asked, the packed one as its pack holds it (the lookup
// finds "pk.png" as "Graph\\pk.PNG").
TEST(RefusedPicturesProgram, EachLineNamesTheStatementAndTheFileAsAskedOrAsPacked) {
  TempGameDir game;
  PackWriter pictures("Graph\\");
  pictures.Add("pk.png", std::string("a text file saved as a picture"));
  ASSERT_TRUE(pictures.WriteTo(game.path() + "/KZ7V_Grp.fpk"));
  ASSERT_TRUE(
      game.Write("Script/_system.qbs",
                 ":s\nLoadPic 605, \"titel\"\nLoadPic 3, \"\"\nLoadPic 4, \"pk\"\nWait 2\n@10 = 1\nWait 100\n"));
  const ProgramRun run = RunLogged(game.path(), nullptr);
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   "Script/_system.qbs:2: LoadPic: Graph/titel (.fbx, .bmp, .png, .dds): not found in "
                                   "the game folder or its packs",
                                   "Script/_system.qbs:3: LoadPic: \"\" (an empty name): not found in the game folder "
                                   "or its packs",
                                   "Script/_system.qbs:4: LoadPic: Graph/pk.png: not a PNG or BMP picture",
                               }))
      << run.errors;
}

// A saved page names its picture by file; when the file is damaged by the
// next run, the line puts the load down to the restored page, which made
// it, not to the statement that asked for the load.
TEST(RefusedPicturesProgram, APictureARestoredPageCannotLoadSaysTheRestoreAskedForIt) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/room.png", RampPng()));
  // The same script in both runs: the first saves, the second loads.
  ASSERT_TRUE(game.Write("Script/_system.qbs",
                         ":s\n"
                         "ILoadGbl\n"
                         "IFileSet 1, \"room\"\n"
                         "ISurfSet 2\n"
                         "IGblFlgGet 60, 5\n"
                         "If @60 \"again\"\n"
                         "IGblFlgSet 5, 1\n"
                         "LoadPic 2, \"room\"\n"
                         "IPageStart 1, 0\n"
                         "Wait 2\n"
                         "ISave 1\n"
                         "Wait 2\n"
                         "@10 = 1\n"
                         "Wait 100\n"
                         ":again\n"
                         "ILoad 1\n"
                         "Wait 1\n"
                         "Wait 100\n"));
  const ProgramRun saved = RunLogged(game.path(), nullptr);
  EXPECT_EQ(saved.status, kEnded) << saved.errors;
  EXPECT_EQ(saved.errors, "");
  ASSERT_TRUE(game.Write("Graph/room.png", std::string("no longer a picture")));
  const ProgramRun loaded = RunLogged(game.path(), nullptr);
  EXPECT_EQ(loaded.status, kEnded) << loaded.errors;
  EXPECT_EQ(loaded.errors, "a restored page: Graph/room.png: not a PNG or BMP picture\n");
}

}  // namespace
}  // namespace emaki::test
