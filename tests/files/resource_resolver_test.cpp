#include "files/resource_resolver.h"

#include <gtest/gtest.h>

#include "files/pack_archive.h"
#include "files/scrambler.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::PackWriter;
using test::TempGameDir;

struct Resolved {
  bool found;
  std::string path;
  uint32_t where;
};

Resolved Resolve(std::string_view request, std::string_view kind, size_t size = 260) {
  Resolved r{false, "", 0xDEADBEEF};
  r.found = ResolveResourcePath(&r.path, size, &r.where, request, kind, kSearchAll);
  return r;
}

TEST(ResourceResolver, KindTableHasItsRowsInOrder) {
  int rows = 0;
  while (kResourceKindTable[rows].kind[0] != '\0') ++rows;
  EXPECT_EQ(rows, 45);
  EXPECT_STREQ(kResourceKindTable[12].extension, ".BMP");
  EXPECT_STREQ(kResourceKindTable[19].kind, "BGM");
  EXPECT_STREQ(kResourceKindTable[19].subDirectory, "");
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
  EXPECT_EQ(r.path, "Graph\\bg01.PNG");
  EXPECT_EQ(r.where, kFoundInPack | kFoundScrambled | kFoundByKind);
  ResetScrambler();
}

TEST(ResourceResolver, CandidatesAreTriedInOrder) {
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
  EXPECT_EQ(r.path, "Graph\\bg01.DDS");
  EXPECT_EQ(r.where, 0u);
  r = Resolve("bg01", "Nothing");
  EXPECT_EQ(r.path, "bg01");
}

TEST(ResourceResolver, NamesOutsideTheGameFolderAreNotSearched) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("x.png", "x"));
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
  Resolved r = Resolve("\x95\x5C\x95\x5C.png", "Graph", 4);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, "\x95\x5C");  // 3 bytes of room keep one whole character
  std::string out = "unchanged";
  EXPECT_FALSE(ResolveResourcePath(&out, 0, nullptr, "a", "Graph", kSearchAll));
  EXPECT_EQ(out, "unchanged");
  EXPECT_FALSE(ResolveResourcePath(nullptr, 260, nullptr, "a", "Graph", kSearchAll));
}

}  // namespace
}  // namespace emaki
