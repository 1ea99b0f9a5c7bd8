/*
 * Writes loose files and packs into a temporary game folder, asks for them by game-style relative
 * paths, and compares the bytes, the reported origin and the refusals with what was put in. The
 * TempGameDir has to be built first, since relative names are looked up inside it. Scramble keys,
 * the log capture, the message box responder and the box caption outlive a single test, so a test
 * that changes them resets them at its end. LastOpen is shared in the same way and describes the
 * latest open, so it is checked before another read.
 */
#include "files/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/pack_archive.h"
#include "files/scrambler.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "support/fbx_encoder.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::PackWriter;
using test::TempGameDir;

// The i >> 3 term keeps the pattern from repeating every 256 bytes: positions 0 and 256 differ by
// 32, and the cycle is 2048 bytes long. A window read from a wrong offset therefore shows up as a
// mismatch. With seed 0, index 8 gives 56 + 1 = 57.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed = 0) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 3));
  return out;
}

std::string Text(const std::optional<FileBuffer>& data) {
  return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

TEST(FileAccess, ReadsAWindowOfAFile) {
  TempGameDir dir;
  std::vector<uint8_t> file = Bytes(120);
  ASSERT_TRUE(dir.Write("f.bin", file));
  struct Case {
    uint32_t offset, length, expected;
  } cases[] = {
      {50, 100, 70},               // cut at the end of the file
      {0, 0, 120},                 // the whole file
      {10, 0, 110},                // the rest from the offset
      {20, 30, 30},  {120, 0, 0},  // at the end: nothing, but not a failure
  };
  // A length of 0 means up to the end, and a length that is too long is cut: offset 50 with length
  // 100 leaves 120 - 50 = 70 bytes.
  for (const Case& c : cases) {
    auto data = ReadGameFile("f.bin", true, false, false, c.offset, c.length);
    ASSERT_TRUE(data) << c.offset;
    // Has to stop the test on a mismatch, because the comparison below walks the file from
    // c.offset for data->size() bytes and would run past its end if too many came back.
    ASSERT_EQ(data->size(), c.expected) << c.offset;
    EXPECT_TRUE(std::equal(data->begin(), data->end(), file.begin() + c.offset)) << c.offset;
  }
  // One past the end is a failure, unlike offset 120, which succeeds with no bytes.
  EXPECT_FALSE(ReadGameFile("f.bin", true, false, false, 121, 0));
}

TEST(FileAccess, MatchesEachComponentWithoutRegardToCase) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/bg01.png", "picture"));
  EXPECT_EQ(Text(ReadGameFile("graph\\BG01.PNG", true, false, false)), "picture");
  EXPECT_EQ(Text(ReadGameFile("GRAPH/bg01.png", true, false, false)), "picture");
  // The host path carries the spelling found on disk, not the one asked for, and uses forward
  // slashes.
  EXPECT_EQ(*HostPathOf("graph\\BG01.PNG"), dir / "Graph/bg01.png");
  EXPECT_FALSE(FileExists("graph\\bg02.png", true, false));
}

// In Shift-JIS the byte 5C is also the second half of some characters, so a path has to be split
// by character, not by byte. In 95 5C 5C 83 5C only the middle 5C separates folder from file; the
// next name has no separator at all.
TEST(FileAccess, OpensShiftJisNamesWhoseTrailByteIsABackslash) {
  TempGameDir dir;
  // 表 (95 5C) and ソ (83 5C) as folder and file names.
  ASSERT_TRUE(dir.Write("表/ソ.txt", "hyou so"));
  EXPECT_EQ(Text(ReadGameFile("\x95\x5C\\\x83\x5C.txt", true, false, false)), "hyou so");
  // The upper-case extension on disk also checks that ASCII letters still match without regard to
  // case next to double-byte characters.
  ASSERT_TRUE(dir.Write("表ソ.TXT", "both"));
  EXPECT_EQ(Text(ReadGameFile("\x95\x5C\x83\x5C.txt", true, false, false)), "both");
}

TEST(FileAccess, NeverOpensAnythingOutsideTheGameFolder) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("sub/in.txt", "in"));
  // This file really exists beside the game folder, so a false result for the paths that climb to
  // it comes from the refusal and not from a missing file.
  ASSERT_TRUE(test::WriteHostFile(dir.path() + "-outside.txt", {'o'}));
  std::string outside_name = std::filesystem::path(dir.path() + "-outside.txt").filename().string();
  // Drive letters, leading separators and ".." are refused by form, even where the target would
  // lie inside: sub\..\sub\in.txt names an existing file and still fails, as does the absolute
  // host path of that file.
  const std::string rejected[] = {
      "C:\\x.txt",
      "c:x.txt",
      "\\sub\\in.txt",
      "/sub/in.txt",
      "..\\" + outside_name,
      "sub\\..\\..\\" + outside_name,
      "sub\\..\\sub\\in.txt",
      dir / "sub/in.txt",
  };
  for (const std::string& path : rejected) {
    EXPECT_FALSE(FileExists(path, true, false)) << path;
    EXPECT_FALSE(WriteGameFile(path, std::vector<uint8_t>{1})) << path;
    // The added \x makes the rejected path itself the folder to be created, since the last
    // component is taken as a file name.
    EXPECT_FALSE(CreateDirectoryPath(path + "\\x")) << path;
  }
  std::filesystem::remove(dir.path() + "-outside.txt");
}

TEST(FileAccess, WriteReplacesTheWholeFileAndLeavesNoTemporary) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Save/s.dat", Bytes(1000)));
  // Ten bytes over a thousand: if the old content were overwritten in place without being cut, the
  // read below would return a long tail.
  std::vector<uint8_t> fresh = Bytes(10, 99);
  EXPECT_TRUE(WriteGameFile("save\\S.DAT", fresh));
  auto back = ReadGameFile("Save\\s.dat", false, false, false);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, fresh);
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "Save")) files += e.is_regular_file();
  // One file means that the differently cased name replaced s.dat instead of adding a second
  // spelling, and that nothing temporary stayed behind.
  EXPECT_EQ(files, 1u);

  EXPECT_FALSE(WriteGameFile("NoSuchDir\\x.dat", fresh));  // folders are made by CreateDirectoryPath
  EXPECT_FALSE(WriteGameFile("Save", fresh));              // a folder is no file
}

TEST(FileAccess, CreateDirectoryPathMakesEveryMissingFolderButTheFileName) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("ScrBin/keep.txt", "k"));
  EXPECT_TRUE(CreateDirectoryPath("scrbin\\a\\b\\file.qbx"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ScrBin/a/b"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ScrBin/a/b/file.qbx"));
  // Holds only on a host file system that tells upper from lower case; elsewhere scrbin and ScrBin
  // are the same folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "scrbin"));  // the existing folder was reused
  EXPECT_TRUE(WriteGameFile("ScrBin\\A\\B\\file.qbx", std::vector<uint8_t>{7}));
  EXPECT_FALSE(CreateDirectoryPath("ScrBin\\keep.txt\\x\\y"));  // a file stands where a folder should
}

TEST(FileAccess, ReadIntoTheCallersBufferHonoursItsCapacity) {
  TempGameDir dir;
  std::vector<uint8_t> file = Bytes(64);
  ASSERT_TRUE(dir.Write("f.bin", file));
  // The filler differs from the file's content, so the later comparison proves that the buffer was
  // really filled.
  std::vector<uint8_t> buffer(64, 0xEE);
  uint32_t length = 12345;
  // A buffer one byte too small fails the read; the data is not cut to fit.
  EXPECT_FALSE(ReadGameFileInto("f.bin", false, false, false, std::span(buffer).first(63), &length));
  EXPECT_EQ(length, 12345u);  // untouched on failure
  EXPECT_TRUE(ReadGameFileInto("f.bin", false, false, false, buffer, &length));
  EXPECT_EQ(length, 64u);
  EXPECT_EQ(buffer, file);
  // Offset 60 with length 0 reads the rest, 64 - 60 = 4 bytes.
  EXPECT_TRUE(ReadGameFileInto("f.bin", false, false, false, buffer, &length, 60, 0));
  EXPECT_EQ(length, 4u);
  EXPECT_FALSE(ReadGameFileInto("missing.bin", false, false, false, buffer, &length));
}

TEST(FileAccess, PacksComeFirstAndReportWhereTheyWereFound) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("a.txt", "loose"));
  ASSERT_TRUE(dir.Write("b.txt", "loose b"));
  ASSERT_TRUE(PackWriter().Add("a.txt", "packed").WriteTo(dir / "p.fpk"));
  // MountPack returns 1 on success. From here the second argument of ReadGameFile decides: true
  // searches the pack before the folder, false goes straight to the loose file.
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
  EXPECT_EQ(Text(ReadGameFile("A.TXT", true, false, false)), "packed");
  EXPECT_TRUE(LastOpen().fromPack);
  EXPECT_EQ(LastOpen().directory, -1);
  EXPECT_EQ(Text(ReadGameFile("a.txt", false, false, false)), "loose");
  EXPECT_FALSE(LastOpen().fromPack);
  // A name the pack lacks falls back to the folder even when packs are searched.
  EXPECT_EQ(Text(ReadGameFile("b.txt", true, false, false)), "loose b");
  int64_t time = 0;
  EXPECT_TRUE(GetFileWriteTime(&time, "a.txt"));
  EXPECT_GT(time, 0);
  EXPECT_FALSE(GetFileWriteTime(&time, "none.txt"));
}

TEST(FileAccess, ScrambledPackEntriesReadBackPlain) {
  TempGameDir dir;
  ResetScrambler();
  // The keys have to be in place before the pack is written, and stay the same until it is read,
  // or the entry cannot be unscrambled.
  InitScrambleKeys();
  std::string plain = "five!";
  ASSERT_TRUE(PackWriter().Add("s.dat", plain, true).Add("t.dat", "plain").WriteTo(dir / "p.fpk"));
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
  EXPECT_EQ(GetPackSlot(0)->directory[0].size, 16u);  // 8 padded + 8 trailer
  auto data = ReadGameFile("s.dat", true, false, false);
  EXPECT_EQ(Text(data), plain);  // the length stored in the trailer, not the stored size
  EXPECT_TRUE(LastOpen().scrambled);
  // Sized for the 16 stored bytes, although only the 5 plain ones are reported.
  std::vector<uint8_t> buffer(16);
  uint32_t length = 0;
  EXPECT_TRUE(ReadGameFileInto("s.dat", true, false, false, buffer, &length));
  EXPECT_EQ(length, 5u);
  // A part of a scrambled entry cannot be unscrambled.
  EXPECT_FALSE(ReadGameFile("s.dat", true, false, false, 4, 0));

  // XOR with a nonzero constant gives a different key whatever the current one is.
  SetScrambleKey(ScrambleKey() ^ 0x5A5A5A5Au);  // the wrong key fails the read
  EXPECT_FALSE(ReadGameFile("s.dat", true, false, false));
  ResetScrambler();
}

TEST(FileAccess, FbxFilesReadUnpacked) {
  TempGameDir dir;
  std::vector<uint8_t> plain = Bytes(5000);
  plain.insert(plain.end(), 3000, 'r');
  ASSERT_TRUE(dir.Write("Dat/t.FBX", EncodeFbx(plain, "DAT")));
  auto whole = ReadGameFile("dat\\t.fbx", true, false, false);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, plain);
  // Offset and length count unpacked bytes. This window straddles the seam at 5000: ten patterned
  // bytes, then ten of the 'r' run.
  auto part = ReadGameFile("dat\\t.fbx", true, false, false, 4990, 20);
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, std::vector<uint8_t>(plain.begin() + 4990, plain.begin() + 5010));
  std::vector<uint8_t> buffer(plain.size());
  uint32_t length = 0;
  EXPECT_TRUE(ReadGameFileInto("Dat\\t.FBX", true, false, false, buffer, &length));
  EXPECT_EQ(length, plain.size());
  EXPECT_EQ(buffer, plain);

  std::vector<uint8_t> damaged = EncodeFbx(plain, "DAT");
  damaged.resize(damaged.size() / 2);
  ASSERT_TRUE(dir.Write("bad.fbx", damaged));
  EXPECT_FALSE(ReadGameFile("bad.fbx", true, false, false));
  std::vector<uint8_t> empty = EncodeFbx({}, "DAT");  // an unpacked size of 0 fails the read
  ASSERT_TRUE(dir.Write("empty.fbx", empty));
  EXPECT_FALSE(ReadGameFile("empty.fbx", true, false, false));
}

// A file that is there and cannot be used: ReadGameFile says why once per
// file however often it is read; ReadGameFileOrCause hands the cause to a
// caller with a line of its own and says nothing; a missing file has none.
TEST(FileAccess, ARefusedReadIsSaidOncePerFileOrHandedToTheCaller) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("two.fbx", FbxFile(100, {0x08, 'a', 0x62, 0xFF})));
  ASSERT_TRUE(dir.Write("zero.fbx", EncodeFbx({}, "DAT")));
  std::vector<uint8_t> otherVersion = FbxHeader(10);
  // Byte 3 follows the letters "FBX" and holds the version, so only the version check can refuse
  // this file.
  otherVersion[3] = 2;
  ASSERT_TRUE(dir.Write("v2.fbx", otherVersion));
  std::vector<std::string> lines;
  // The capture holds a reference to lines and has to be released before lines goes out of scope.
  // Only EXPECT checks follow, so a failure cannot leave the test before the release at its end.
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) lines.push_back(line);
  });
  // Nine reads of the three refused files give three lines, in the order of the first round; the
  // missing file adds none.
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"two.fbx", "zero.fbx", "v2.fbx", "none.fbx"})
      EXPECT_FALSE(ReadGameFile(name, true, false, false));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "refused two.fbx: its FBX data is damaged\n",
                       "refused zero.fbx: its FBX header gives an unpacked size of 0\n",
                       "refused v2.fbx: not FBX data (it does not begin with \"FBX\" and version 1)\n",
                   }));
  lines.clear();
  std::string why = "old";
  EXPECT_FALSE(ReadGameFileOrCause("two.fbx", true, false, &why));
  EXPECT_EQ(why, "its FBX data is damaged");
  // why still holds the previous cause here, so the empty string shows that a missing file clears
  // it.
  EXPECT_FALSE(ReadGameFileOrCause("none.fbx", true, false, &why));
  EXPECT_EQ(why, "");
  EXPECT_EQ(lines, std::vector<std::string>{});
  platform::SetLogCapture(nullptr);
}

// The order matters: the FBX header can be recognised only once the entry has been unscrambled.
TEST(FileAccess, ScrambledFbxEntriesAreUnscrambledThenUnpacked) {
  TempGameDir dir;
  ResetScrambler();
  InitScrambleKeys();
  std::vector<uint8_t> plain = Bytes(777);
  ASSERT_TRUE(PackWriter().Add("x.fbx", EncodeFbx(plain, "BMP"), true).WriteTo(dir / "p.fpk"));
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
  auto data = ReadGameFile("X.FBX", true, false, false);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, plain);
  ResetScrambler();
}

TEST(FileAccess, AFailedOpenAsksRetryOrCancel) {
  TempGameDir dir;
  std::vector<platform::MessageBoxRequest> boxes;
  int retries_left = 1;
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
    boxes.push_back(r);
    // The first box creates the file and answers Retry, so the open has to search the folder
    // again. Later boxes find the counter at 0 or below and answer Cancel, which ends the read as
    // a failure.
    if (retries_left-- > 0) {
      dir.Write("late.txt", "arrived");
      return platform::kButtonRetry;
    }
    return platform::kButtonCancel;
  });
  EXPECT_EQ(Text(ReadGameFile("late.txt", true, false, true)), "arrived");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot open file 'late.txt'");
  EXPECT_EQ(boxes[0].type, platform::kBoxRetryCancel);
  EXPECT_EQ(boxes[0].caption, std::string("\x83\x5C\x83\x89\x83\x7E\x83\x69\x82\x51\x81\x40\x91\xCC\x8C\xB1\x94\xC5"));

  SetFileOpenBoxCaption("Other title");
  EXPECT_FALSE(ReadGameFile("never.txt", true, false, true));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Other title");
  EXPECT_FALSE(ReadGameFile("never.txt", true, false, false));  // no box without report
  EXPECT_EQ(boxes.size(), 2u);

  // The responder refers to boxes and retries_left, which are locals of this test, so it must not
  // stay installed after them.
  platform::SetMessageBoxResponder(nullptr);
  // Puts back the caption that the first box showed, for later users of the shared setting.
  SetFileOpenBoxCaption("\x83\x5C\x83\x89\x83\x7E\x83\x69\x82\x51\x81\x40\x91\xCC\x8C\xB1\x94\xC5");
  EXPECT_FALSE(ReadGameFile("never.txt", true, false, true));  // no display: Cancel
}

TEST(FileAccess, DriveKindOfAnOrdinaryFolderIsFixedOrRam) {
  TempGameDir dir;
  // x.dat is never created, so the answer must not depend on the file being there. Both kinds pass
  // because a temporary folder may lie on a disk or in memory.
  int kind = GetPathDriveKind("x.dat");
  EXPECT_TRUE(kind == 1 || kind == 4) << kind;
}

}  // namespace
}  // namespace emaki
