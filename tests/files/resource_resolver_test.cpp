/*
 * Checks how a request and a kind become the path of a loose file or pack entry, and that answers
 * kept between calls follow later changes. Resolve wraps the lookup, the fixture's Settle
 * backdates a changed folder, and Answer puts a whole result into one line. The tests of kept
 * answers repeat one cycle: change a folder or the mounted packs, settle the folders that changed,
 * and ask again. The program folder, the mounts and the scrambler are state outside the calls, so
 * a test sets up what it needs before asking.
 */
#include "files/resource_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "files/file_access.h"
#include "files/pack_archive.h"
#include "files/scrambler.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::PackWriter;
using test::TempGameDir;

// where is 0 both for a miss and for a loose file found exactly as asked, so it means something
// only together with found.
struct Resolved {
  bool found;
  std::string path;
  uint32_t where;
};

Resolved Resolve(std::string_view request, std::string_view kind, size_t size = 260) {
  // where starts with a value that no test expects, so a lookup that returns without writing it
  // fails the comparisons with 0.
  Resolved r{false, "", 0xDEADBEEF};
  r.found = ResolveResourcePath(&r.path, size, &r.where, request, kind, kSearchAll);
  return r;
}

TEST(ResourceResolver, KindTableHasItsRowsInOrder) {
  // A row with an empty kind ends the table. The count and the rows picked out below fix positions
  // as well as length, so a row added or moved in front of them shows up.
  int rows = 0;
  while (kResourceKindTable[rows].kind[0] != '\0') ++rows;
  EXPECT_EQ(rows, 45);
  EXPECT_STREQ(kResourceKindTable[12].extension, ".BMP");
  EXPECT_STREQ(kResourceKindTable[19].kind, "BGM");
  EXPECT_STREQ(kResourceKindTable[19].subDirectory, "");
  // A row without an extension has a null pointer here, while a row without a folder has an empty
  // string, so code that walks the table must test the extension for null before using it.
  EXPECT_EQ(kResourceKindTable[20].extension, nullptr);
  EXPECT_STREQ(kResourceKindTable[37].extension, ".AVI");
}

TEST(ResourceResolver, APictureUnderGraphInAScrambledPackEntry) {
  TempGameDir dir;
  ResetScrambler();
  InitScrambleKeys();
  PackWriter pack("Graph\\");
  pack.Add("bg01.png", "png", true);
  ASSERT_TRUE(pack.WriteTo(dir / "KZ7V_Grp.fpk"));
  ASSERT_EQ(MountGamePacks(), 1);
  Resolved r = Resolve("bg01", "Graph");
  EXPECT_TRUE(r.found);
  // The entry is stored as bg01.png, but the answer has the extension as the table spells it. The
  // bits say that it lies in a pack, is scrambled, and was reached through the kind and not by the
  // bare request.
  EXPECT_EQ(r.path, "Graph\\bg01.PNG");
  EXPECT_EQ(r.where, kFoundInPack | kFoundScrambled | kFoundByKind);
  ResetScrambler();
}

TEST(ResourceResolver, CandidatesAreTriedInOrder) {
  // The request is tried as it stands, then with the kind's extensions in the program folder, then
  // with them in the kind's folder. With Graph/bg01.BMP and bg01.PNG present the PNG wins: BMP
  // ranks higher, but the program folder is gone through completely first.
  struct Case {
    std::vector<std::string> files;  // loose files present
    const char* request;
    const char* kind;
    const char* expected;  // "" when not found
    uint32_t where;
  } cases[] = {
      {{"bg01.png", "Graph/bg01.png"}, "bg01.png", "Graph", "bg01.png", 0},  // unchanged first
      {{"bg01.BMP", "bg01.PNG"}, "bg01", "Graph", "bg01.BMP", kFoundByKind},
      {{"bg01.FBX", "bg01.BMP"}, "bg01", "graph", "bg01.FBX", kFoundByKind},        // kind ignores case
      {{"Graph/bg01.BMP", "bg01.PNG"}, "bg01", "Graph", "bg01.PNG", kFoundByKind},  // first pass wins
      {{"Graph/bg01"}, "bg01", "Graph", "Graph\\bg01", kFoundByKind},
      {{"Graph/bg01.PNG"}, "bg01.bmp", "Graph", "Graph\\bg01.PNG", kFoundByKind},  // extension replaced
      {{"Graph/ev/x.png"}, "ev\\x", "Graph", "Graph\\ev\\x.PNG", kFoundByKind},
      {{"Script/a.QBS", "Script/a.QBH"}, "a", "Script", "Script\\a.QBS", kFoundByKind},
      {{"Script/a.QBH"}, "a.qbs", "Script", "Script\\a.QBH", kFoundByKind},
      {{"ScrBin/a"}, "a", "ScrBin", "", 0},  // the kind has no row without an extension
      {{"ScrBin/a.QBX"}, "a.qbs", "ScrBin", "ScrBin\\a.QBX", kFoundByKind},
      {{"Sound/se1.OGG"}, "se1", "SE", "Sound\\se1.OGG", kFoundByKind},
      {{"Graph/bg01.png"}, "bg01", "Nothing", "", 0},  // an unknown kind tries the request only
      {{"Dat/VD_PlanS.CPD"}, "VD_PlanS", "Dat", "Dat\\VD_PlanS.CPD", kFoundByKind},
  };
  for (const Case& c : cases) {
    TempGameDir dir;
    for (const std::string& f : c.files) ASSERT_TRUE(dir.Write(f, f));
    Resolved r = Resolve(c.request, c.kind);
    EXPECT_EQ(r.found, c.expected[0] != '\0') << c.request;
    // A miss leaves the last candidate in the path and not an empty string, so only the path of a
    // hit can be compared with the table.
    if (r.found) {
      EXPECT_EQ(r.path, c.expected) << c.request;
    }
    EXPECT_EQ(r.where, c.where) << c.request;
  }
}

TEST(ResourceResolver, APackEntryBeatsTheSameLooseFile) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("a.txt", "loose"));
  ASSERT_TRUE(PackWriter().Add("a.txt", "packed").WriteTo(dir / "KZ7V_Sys.fpk"));
  ASSERT_EQ(MountGamePacks(), 1);
  Resolved r = Resolve("a.txt", "Dat");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.where, kFoundInPack);
}

TEST(ResourceResolver, NotFoundLeavesTheLastCandidate) {
  TempGameDir dir;
  Resolved r = Resolve("bg01", "Graph");
  EXPECT_FALSE(r.found);
  // DDS is the last extension of this kind and the kind's folder the last place, so this is the
  // end of the candidate list. An unknown kind adds no candidates, which leaves the request
  // itself.
  EXPECT_EQ(r.path, "Graph\\bg01.DDS");
  EXPECT_EQ(r.where, 0u);
  r = Resolve("bg01", "Nothing");
  EXPECT_EQ(r.path, "bg01");
}

TEST(ResourceResolver, NamesOutsideTheGameFolderAreNotSearched) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("x.png", "x"));
  // x.png does exist in the game folder, so a lookup that merely dropped the drive or the leading
  // separator would find it. These requests have to miss and come back unchanged.
  for (const char* request : {"C:\\x.png", "c:x.png", "\\x.png", "/x.png"}) {
    Resolved r = Resolve(request, "Graph");
    EXPECT_FALSE(r.found) << request;
    EXPECT_EQ(r.path, request);
    EXPECT_EQ(r.where, 0u);
  }
}

TEST(ResourceResolver, TheOutPathIsCutWithoutSplittingACharacter) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("表表.png", "x"));
  // A size of 4 leaves 3 bytes for the path. The first character takes two, 95 5C, and the second
  // would need a fourth byte, so it is dropped whole. The file is still found, because only the
  // returned copy is cut.
  Resolved r = Resolve("\x95\x5C\x95\x5C.png", "Graph", 4);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, "\x95\x5C");  // 3 bytes of room keep one whole character
  std::string out = "unchanged";
  EXPECT_FALSE(ResolveResourcePath(&out, 0, nullptr, "a", "Graph", kSearchAll));
  EXPECT_EQ(out, "unchanged");
  EXPECT_FALSE(ResolveResourcePath(nullptr, 260, nullptr, "a", "Graph", kSearchAll));
}

// A resolution is kept only while the folders it consulted have settled, so
// each folder here is given a time well in the past after every change, and
// a different one each time: nothing depends on the file system's clock.
class KeptResolutionTest : public ::testing::Test {
 protected:
  // Sets the folder's access and modification times to a whole second in the past. age_ shrinks by
  // 60 each time, so the stamps lie 7140, 7080, 7020 seconds back and so on, each newer than the
  // one before. Call it after the last change in the folder, since adding or removing a name sets
  // the time to now. Starting from 7200, fewer than 120 calls keep the stamp in the past. A failed
  // assertion here leaves only this function, not the test.
  void Settle(const std::string& folder) {
    age_ -= 60;
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= age_;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
  }

  // The found state, the path and the found-where bits in one line, so a
  // mismatch shows all three.
  static std::string Answer(std::string_view request, std::string_view kind) {
    Resolved r = Resolve(request, kind);
    return (r.found ? "found " : "missing ") + r.path + " " + std::to_string(r.where);
  }
  static std::string Found(const std::string& path, uint32_t where) {
    return "found " + path + " " + std::to_string(where);
  }
  static std::string Missing(const std::string& lastTried) { return "missing " + lastTried + " 0"; }

 private:
  int age_ = 7200;
};

TEST_F(KeptResolutionTest, FilesAddedToAndRemovedFromAConsultedFolderAreSeen) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/other.png", "o"));
  Settle(dir / "Graph");
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Missing("Graph\\bg01.DDS"));
  EXPECT_EQ(Answer("bg01", "Graph"), Missing("Graph\\bg01.DDS"));  // nothing changed

  // Graph exists already, so the new file changes the time of Graph alone and not of the program
  // folder. A kept miss therefore has to depend on every folder it looked in.
  ASSERT_TRUE(dir.Write("Graph/bg01.png", "g"));
  Settle(dir / "Graph");
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));

  // An earlier candidate in the program folder now comes first.
  ASSERT_TRUE(dir.Write("bg01.bmp", "b"));
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("bg01.BMP", kFoundByKind));
  // FBX ranks before BMP, so the new file takes over while the file of the old answer is still
  // there. A kept answer depends on the earlier candidates that were missing, not just on the file
  // it names.
  ASSERT_TRUE(dir.Write("BG01.FBX", "f"));
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("bg01.FBX", kFoundByKind));

  ASSERT_EQ(std::remove((dir / "BG01.FBX").c_str()), 0);
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("bg01.BMP", kFoundByKind));
  ASSERT_EQ(std::remove((dir / "bg01.bmp").c_str()), 0);
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));
  ASSERT_EQ(std::remove((dir / "Graph/bg01.png").c_str()), 0);
  Settle(dir / "Graph");
  EXPECT_EQ(Answer("bg01", "Graph"), Missing("Graph\\bg01.DDS"));
}

TEST_F(KeptResolutionTest, AFileReplacedUnderTheSameNameKeepsItsAnswer) {
  // Only the listing matters: the same names give the same answer.
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Sound/se1.ogg", "one"));
  Settle(dir / "Sound");
  Settle(dir.path());
  EXPECT_EQ(Answer("se1", "SE"), Found("Sound\\se1.OGG", kFoundByKind));
  ASSERT_EQ(std::remove((dir / "Sound/se1.ogg").c_str()), 0);
  // The listing goes from se1.ogg to SE1.WAV, so the answer moves from the OGG candidate to the
  // WAV one in the same folder.
  ASSERT_TRUE(dir.Write("Sound/SE1.WAV", "two"));
  Settle(dir / "Sound");
  EXPECT_EQ(Answer("se1", "SE"), Found("Sound\\se1.WAV", kFoundByKind));
}

TEST_F(KeptResolutionTest, AFolderThatAppearsIsSearchedAndOneThatGoesIsNot) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("readme.txt", "r"));
  Settle(dir.path());
  // There is no Graph folder yet, so this miss has to depend on the program folder, whose listing
  // is where it will turn up.
  EXPECT_EQ(Answer("bg01", "Graph"), Missing("Graph\\bg01.DDS"));

  ASSERT_TRUE(dir.Write("graph/bg01.dds", "d"));
  Settle(dir / "graph");
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.DDS", kFoundByKind));

  // A folder within a kind's folder.
  EXPECT_EQ(Answer("ev\\x", "Graph"), Missing("Graph\\ev\\x.DDS"));
  ASSERT_TRUE(dir.Write("graph/EV/x.png", "x"));
  Settle(dir / "graph/EV");
  Settle(dir / "graph");
  EXPECT_EQ(Answer("ev\\x", "Graph"), Found("Graph\\ev\\x.PNG", kFoundByKind));
  std::filesystem::remove_all(dir / "graph/EV");
  Settle(dir / "graph");
  EXPECT_EQ(Answer("ev\\x", "Graph"), Missing("Graph\\ev\\x.DDS"));

  std::filesystem::remove_all(dir / "graph");
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Missing("Graph\\bg01.DDS"));
}

TEST_F(KeptResolutionTest, MountingAndUnmountingPacksChangesTheAnswer) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/bg01.png", "loose"));
  ASSERT_TRUE(PackWriter("Graph\\").Add("bg01.png", "packed").Add("ev01.png", "packed").WriteTo(dir / "KZ7V_Grp.fpk"));
  Settle(dir / "Graph");
  Settle(dir.path());
  // Mounting and unmounting leave every folder as it was.
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));
  EXPECT_EQ(Answer("ev01", "Graph"), Missing("Graph\\ev01.DDS"));

  // No folder is settled from here on because none changes, so the new answers can come only from
  // the set of mounted packs. bg01 exists loose and packed and keeps its path while the pack bit
  // comes and goes; ev01 is in the pack alone.
  ASSERT_EQ(MountGamePacks(), 1);
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind | kFoundInPack));
  EXPECT_EQ(Answer("ev01", "Graph"), Found("Graph\\ev01.PNG", kFoundByKind | kFoundInPack));

  UnmountPack(0);
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));
  EXPECT_EQ(Answer("ev01", "Graph"), Missing("Graph\\ev01.DDS"));

  // The pack goes into slot 5 with the slots before it empty, so a lookup must not stop at the
  // first empty slot.
  ASSERT_EQ(MountPack("KZ7V_Grp.fpk", true, 5), 1);
  EXPECT_EQ(Answer("ev01", "Graph"), Found("Graph\\ev01.PNG", kFoundByKind | kFoundInPack));
  UnmountAllPacks();
  EXPECT_EQ(Answer("ev01", "Graph"), Missing("Graph\\ev01.DDS"));
}

TEST_F(KeptResolutionTest, APackFileGoneWhileMountedIsPassedOver) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/bg01.png", "loose"));
  ASSERT_TRUE(PackWriter("Graph\\").Add("bg01.png", "packed").WriteTo(dir / "KZ7V_Grp.fpk"));
  Settle(dir / "Graph");
  Settle(dir.path());
  ASSERT_EQ(MountGamePacks(), 1);
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind | kFoundInPack));
  // The pack is not unmounted, only its file is removed. The answer has to fall back to the loose
  // file: the same path, without the pack bit.
  ASSERT_EQ(std::remove((dir / "KZ7V_Grp.fpk").c_str()), 0);
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));
}

TEST_F(KeptResolutionTest, AnotherProgramFolderGivesItsOwnAnswer) {
  TempGameDir first;
  ASSERT_TRUE(first.Write("Graph/bg01.png", "1"));
  Settle(first / "Graph");
  Settle(first.path());
  TempGameDir second;  // the program folder from here on
  ASSERT_TRUE(second.Write("bg01.bmp", "2"));
  Settle(second.path());
  TempGameDir empty;
  Settle(empty.path());

  // One request is asked under three program folders, and under the first again. The answers are
  // relative paths, so one carried over from another folder would look plausible; each has to stay
  // tied to the folder it was found in.
  SetProgramDirectory(first.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));
  SetProgramDirectory(second.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("bg01.BMP", kFoundByKind));
  SetProgramDirectory(empty.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Missing("Graph\\bg01.DDS"));
  SetProgramDirectory(first.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));

  // The folder made afresh at the same place.
  std::filesystem::remove_all(first.path());
  // Writing the file makes the folder again under its old path. That path has been answered for
  // already, so comparing paths alone would bring back Graph\bg01.PNG.
  ASSERT_TRUE(first.Write("bg01.fbx", "3"));
  Settle(first.path());
  EXPECT_EQ(Answer("bg01", "Graph"), Found("bg01.FBX", kFoundByKind));
}

TEST_F(KeptResolutionTest, ANameMissingAtFirstIsFoundOnceMade) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Dat/other.dat", "o"));
  Settle(dir / "Dat");
  Settle(dir.path());
  EXPECT_EQ(Answer("title.png", "Graph"), Missing("Graph\\title.DDS"));
  EXPECT_EQ(Answer("VD_PlanS", "Dat"), Missing("Dat\\VD_PlanS.CPD"));
  EXPECT_EQ(Answer("a.txt", "Nothing"), Missing("a.txt"));

  ASSERT_TRUE(dir.Write("Title.PNG", "t"));
  ASSERT_TRUE(dir.Write("A.TXT", "a"));
  Settle(dir.path());
  // The file on disk is Title.PNG, but the answer repeats the request's spelling, and its bits are
  // 0 because the unchanged request matched.
  EXPECT_EQ(Answer("title.png", "Graph"), Found("title.png", 0));
  EXPECT_EQ(Answer("a.txt", "Nothing"), Found("a.txt", 0));
  EXPECT_EQ(Answer("VD_PlanS", "Dat"), Missing("Dat\\VD_PlanS.CPD"));

  ASSERT_TRUE(dir.Write("Dat/vd_plans.cpd", "c"));
  Settle(dir / "Dat");
  EXPECT_EQ(Answer("VD_PlanS", "Dat"), Found("Dat\\VD_PlanS.CPD", kFoundByKind));
}

TEST_F(KeptResolutionTest, AKeptAnswerIsCutToEachCallsRoom) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/bg01.png", "g"));
  Settle(dir / "Graph");
  Settle(dir.path());
  EXPECT_EQ(Resolve("bg01", "Graph").path, "Graph\\bg01.PNG");
  // A size of 6 leaves 5 bytes, which is Graph without the separator. The full path afterwards
  // shows that the cut did not reach the kept answer.
  Resolved cut = Resolve("bg01", "Graph", 6);
  EXPECT_TRUE(cut.found);
  EXPECT_EQ(cut.path, "Graph");
  EXPECT_EQ(cut.where, kFoundByKind);
  EXPECT_EQ(Resolve("bg01", "Graph").path, "Graph\\bg01.PNG");
}

TEST_F(KeptResolutionTest, AFileReachedThroughALinkFollowsItsTarget) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("store/real.png", "r"));
  std::filesystem::create_symlink("store/real.png", dir / "bg01.png");
  ASSERT_TRUE(dir.Write("Graph/other.png", "o"));
  std::filesystem::create_symlink("../store/ev01.png", dir / "Graph/ev01.png");  // dangling at first
  Settle(dir / "store");
  Settle(dir / "Graph");
  Settle(dir.path());
  EXPECT_EQ(Answer("bg01.png", "Graph"), Found("bg01.png", 0));
  EXPECT_EQ(Answer("ev01", "Graph"), Missing("Graph\\ev01.DDS"));

  // Only the target's folder changes.
  ASSERT_EQ(std::rename((dir / "store/real.png").c_str(), (dir / "store/ev01.png").c_str()), 0);
  // One rename turns both answers over: bg01.png now points at nothing, and the dangling link in
  // Graph gains its target. Neither link's folder changes, so an answer that met a link must also
  // watch the folder of its target, even a target that was missing.
  Settle(dir / "store");
  EXPECT_EQ(Answer("bg01.png", "Graph"), Missing("Graph\\bg01.DDS"));
  EXPECT_EQ(Answer("ev01", "Graph"), Found("Graph\\ev01.PNG", kFoundByKind));
}

TEST_F(KeptResolutionTest, APackReachedThroughALinkFollowsItsTarget) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/bg01.png", "loose"));
  ASSERT_TRUE(PackWriter("Graph\\").Add("bg01.png", "packed").WriteTo(dir / "store/grp.fpk"));
  std::filesystem::create_symlink("store/grp.fpk", dir / "KZ7V_Grp.fpk");
  Settle(dir / "store");
  Settle(dir / "Graph");
  Settle(dir.path());
  ASSERT_EQ(MountGamePacks(), 1);
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind | kFoundInPack));
  // The link stays in the program folder, so that folder looks the same as before and only store
  // shows the loss.
  ASSERT_EQ(std::remove((dir / "store/grp.fpk").c_str()), 0);
  Settle(dir / "store");
  EXPECT_EQ(Answer("bg01", "Graph"), Found("Graph\\bg01.PNG", kFoundByKind));
}

// A request that did not resolve as a line names it: the kind's folder
// once, the name as asked, the extensions the lookup tried, its own first.
TEST(ShownRequest, NamesTheFolderTheNameAndTheExtensionsTried) {
  struct Row {
    const char* request;
    const char* kind;
    const char* shown;
  };
  const Row rows[] = {
      {"titel", "Graph", "Graph/titel (.fbx, .bmp, .png, .dds)"},
      {"Graph\\nosuch.png", "Graph", "Graph/nosuch (.png, .fbx, .bmp, .dds)"},
      {"graph/sub/a.BMP", "Graph", "graph/sub/a (.bmp, .fbx, .png, .dds)"},
      {"ev\\op", "Movie", "Movie/ev/op (.mpg, .mpe, .mpa, .mpeg, .avi, .wmv)"},
      {"start", "Script", "Script/start (.fbx, .qbs, .qbh, .qbi)"},
      {"", "Graph", "\"\" (an empty name)"},
  };
  // For Graph\nosuch.png the folder is not put in front a second time, and .png moves to the front
  // and out of its usual third place. A folder given in the request keeps its own spelling, as
  // graph/sub/a shows, and extensions appear in lower case.
  for (const Row& row : rows) EXPECT_EQ(ShownRequest(row.request, row.kind), row.shown) << row.request;
}

}  // namespace
}  // namespace emaki
