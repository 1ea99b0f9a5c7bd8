/*
 * Builds packs in memory, patches chosen bytes, mounts them from a temporary game folder and
 * checks the lookups, reads and error lines that follow. PackWriter lays out the entries,
 * MountPack fills slots and returns how many, FindPackEntry gives an entry's index in a numbered
 * slot, and Read goes through the general file access. Mounted packs and the log capture outlive a
 * single call, so loops whose packs do mount unmount them before the next case. The later tests
 * check lookups in disordered directories against a plain search written out here.
 */
#include "files/pack_archive.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_access.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::GetLe32;
using test::PackWriter;
using test::PutLe32;
using test::TempGameDir;

std::string Read(std::string_view path) {
  auto data = ReadGameFile(path, true, false, false);
  return data ? std::string(data->begin(), data->end()) : std::string("<none>");
}

TEST(PackArchive, FindsTwelveCharacterNamesAndIgnoresCase) {
  TempGameDir dir;
  PackWriter pack;
  pack.Add("abcdefgh.png", "twelve").Add("b.txt", "b").Add("Zeta.TXT", "z");
  ASSERT_TRUE(pack.WriteTo(dir / "p.fpk"));
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);

  EXPECT_TRUE(FindPackEntry("abcdefgh.png", 0));
  EXPECT_TRUE(FindPackEntry("ABCDEFGH.PNG", 0));
  EXPECT_TRUE(FindPackEntry("zeta.txt", 0));
  // The stored name is twelve bytes, 8 + 1 + 3. One byte fewer or more must miss, so the whole
  // name is compared and not just a common beginning.
  EXPECT_FALSE(FindPackEntry("abcdefgh.pn", 0));
  EXPECT_FALSE(FindPackEntry("abcdefgh.pngx", 0));
  EXPECT_EQ(Read("ABCDEFGH.png"), "twelve");
}

TEST(PackArchive, BinarySearchFindsEveryEntryOfALargeDirectory) {
  TempGameDir dir;
  PackWriter pack;
  // The names run from f0.dat to f1792.dat in steps of 7, so a number one higher, such as f8 after
  // f7, is never in the pack. The order is that of text, not of numbers: f14.dat sorts before
  // f7.dat.
  for (int i = 0; i < 257; ++i) pack.Add("f" + std::to_string(i * 7) + ".dat", std::to_string(i));
  ASSERT_TRUE(pack.WriteTo(dir / "p.fpk"));
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
  for (int i = 0; i < 257; ++i) {
    ASSERT_TRUE(FindPackEntry("F" + std::to_string(i * 7) + ".DAT", 0)) << i;
    EXPECT_FALSE(FindPackEntry("f" + std::to_string(i * 7 + 1) + ".dat", 0)) << i;
  }
  EXPECT_FALSE(FindPackEntry("", 0));
  EXPECT_FALSE(FindPackEntry("zzz", 0));
}

TEST(PackArchive, NestedPacksFillSlotsBreadthFirstWithTheirPrefixes) {
  TempGameDir dir;
  PackWriter deepest("Deep\\");
  deepest.Add("d.txt", "deep");
  PackWriter first("Graph\\");
  first.Add("g.txt", "graph").AddPack("z.fpk", deepest);
  PackWriter second("Sound\\");
  second.Add("s.txt", "sound");
  PackWriter outer;
  outer.Add("o.txt", "outer").AddPack("a.fpk", first).AddPack("b.FPK", second);
  ASSERT_TRUE(outer.WriteTo(dir / "Sub/outer.fpk"));

  // The outer pack takes slot 2 and the nested ones follow level by level: a.fpk in 3, b.FPK in 4,
  // and only then z.fpk, which lies inside a.fpk, in 5. The prefixes spell the folder as this call
  // does, sub, not as the disk does, Sub.
  ASSERT_EQ(MountPack("sub\\outer.fpk", false, 2), 4);
  // The pack's folder is part of every key.
  EXPECT_EQ(GetPackSlot(2)->prefix, "sub\\");
  EXPECT_EQ(GetPackSlot(3)->prefix, "sub\\Graph\\");
  EXPECT_EQ(GetPackSlot(4)->prefix, "sub\\Sound\\");
  EXPECT_EQ(GetPackSlot(5)->prefix, "sub\\Graph\\Deep\\");
  EXPECT_EQ(Read("sub\\o.txt"), "outer");
  EXPECT_EQ(Read("sub/graph/g.txt"), "graph");
  EXPECT_EQ(Read("SUB\\SOUND\\S.TXT"), "sound");
  EXPECT_EQ(Read("sub\\Graph\\Deep\\d.txt"), "deep");
}

TEST(PackArchive, AddOnPacksOverrideTheMainPacks) {
  TempGameDir dir;
  ASSERT_TRUE(PackWriter().Add("a.txt", "sys").Add("s.txt", "only sys").WriteTo(dir / "KZ7V_Sys.fpk"));
  ASSERT_TRUE(PackWriter().Add("a.txt", "ad1").WriteTo(dir / "KZ7V_AD1.fpk"));
  ASSERT_TRUE(PackWriter().Add("b.txt", "ad9").WriteTo(dir / "kz7v_ad9.FPK"));
  // The three packs take slots 0 to 2 without gaps. A read takes the first slot that holds the
  // name, so a.txt comes from slot 1 ahead of the copy in slot 2, while s.txt falls through to the
  // last. Each slot's path has the spelling the mount looked for, even where the file's own case
  // differs.
  EXPECT_EQ(MountGamePacks(), 3);
  EXPECT_EQ(GetPackSlot(0)->path, "KZ7V_AD9.fpk");
  EXPECT_EQ(GetPackSlot(1)->path, "KZ7V_AD1.fpk");
  EXPECT_EQ(GetPackSlot(2)->path, "KZ7V_Sys.fpk");
  EXPECT_EQ(Read("a.txt"), "ad1");
  EXPECT_EQ(Read("s.txt"), "only sys");
  EXPECT_EQ(Read("b.txt"), "ad9");
}

TEST(PackArchive, ParseAddsTheBaseAndKeepsTheHeaderWord) {
  std::vector<uint8_t> bytes = PackWriter("Pre\\", 0x12345678).Add("x", "abc").Build();
  auto parsed = ParsePackDirectory(bytes, 1000, bytes.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->headerWord, 0x12345678u);
  EXPECT_EQ(parsed->prefix, "Pre\\");
  ASSERT_EQ(parsed->entries.size(), 1u);
  // The header is 20 fixed bytes, the 4 bytes of the prefix and its zero, so the first record
  // starts at 25 and its offset word at 29. Stored offsets count from the pack's own start; the
  // base of 1000 turns them into positions in the file around it.
  EXPECT_EQ(parsed->entries[0].offset, 1000u + GetLe32(bytes, 20 + 5 + 4));
  EXPECT_EQ(parsed->entries[0].size, 3u);
}

// Each damaged pack fails to mount, leaves no slot filled, and one line
// names it and the cause.
TEST(PackArchive, DamagedPacksFailCleanly) {
  // Each patched case is a copy of this pack with one change, so the cause in the log line has to
  // be that change. The word at byte 8 is the header size and thus also where the directory
  // begins.
  std::vector<uint8_t> good = PackWriter("P\\").Add("a.txt", "aaaa").Add("b.txt", "bb").Build();
  const size_t header = GetLe32(good, 8);
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string line;
  };
  std::vector<Case> cases;
  auto patched = [&](const char* why, const std::string& line, auto edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    cases.push_back({why, b, line});
  };
  patched("bad magic", "it does not begin with \"FPK\" and a zero byte", [](auto& b) { b[0] = 'X'; });
  patched("bad version", "its version is not \"0100\"", [](auto& b) { b[7] = '1'; });
  patched("header size below 20", "its header size of 19 bytes is not 20 to 280", [](auto& b) { PutLe32(b, 8, 19); });
  patched("header size above 280", "its header size of 281 bytes is not 20 to 280",
          [](auto& b) { PutLe32(b, 8, 281); });
  // Overwrites the header from byte 20 to its end, the zero included. The reader may not go on
  // looking for a terminator in the directory behind it.
  patched("unterminated prefix", "its name prefix has no terminating zero", [&](auto& b) {
    for (size_t i = 20; i < header; ++i) b[i] = 'p';
  });
  patched("directory past the end", "its directory of 1000 entries passes the end of the pack",
          [](auto& b) { PutLe32(b, 12, 1000); });
  patched("truncated directory", "its directory of 2 entries passes the end of the pack",
          [&](auto& b) { b.resize(header + 30); });
  // Six bytes with a correct beginning, then none at all: both must be reported by length, so the
  // length is tested before the magic and the version.
  cases.push_back({"shorter than a header", {'F', 'P', 'K', 0, '0', '1'}, "it is 6 bytes, shorter than a pack header"});
  cases.push_back({"empty file", {}, "it is 0 bytes, shorter than a pack header"});

  std::vector<std::string> lines;
  // The capture refers to the local list, so it has to be taken off before the list goes out of
  // scope. Lines of other categories are dropped.
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) lines.push_back(line);
  });
  for (const Case& c : cases) {
    TempGameDir dir;
    ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", c.bytes));
    lines.clear();
    EXPECT_EQ(MountPack("p.fpk", false, 0), 0) << c.why;
    EXPECT_EQ(lines, std::vector<std::string>{"pack p.fpk is left out: " + c.line + "\n"}) << c.why;
    EXPECT_FALSE(FindPackEntry("P\\a.txt", 0)) << c.why;
    EXPECT_EQ(ParsePackDirectory(c.bytes, 0, c.bytes.size()), std::nullopt) << c.why;
  }
  lines.clear();
  {
    TempGameDir dir;
    EXPECT_EQ(MountPack("missing.fpk", false, 0), 0);
  }
  EXPECT_EQ(lines, std::vector<std::string>{}) << "a missing pack says nothing";
  platform::SetLogCapture(nullptr);
}

// One entry whose contents pass the end of the file: the pack mounts, that
// entry alone cannot be read, and one line says which.
TEST(PackArchive, AnEntryPastTheEndFailsAloneWithOneLine) {
  std::vector<std::string> lines;
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) lines.push_back(line);
  });
  PackWriter nested;
  nested.Add("n.txt", "nested");
  const std::vector<uint8_t> good =
      PackWriter("P\\").Add("a.txt", "aaaa").Add("b.txt", "bb").Add("c.txt", "cc").AddPack("z.fpk", nested).Build();
  const size_t header = GetLe32(good, 8);
  // b.txt is the second record, one record length after the header. Its offset word is at +4 and
  // its size word at +8.
  const size_t b = header + kPackEntrySize;  // sorted: a.txt, b.txt, c.txt, z.fpk
  const uint32_t end = static_cast<uint32_t>(good.size());
  struct Case {
    const char* why;
    std::optional<uint32_t> offset, size;  // b.txt's new words
  };
  // The first size is larger than the whole pack and the second offset lies far beyond it. In the
  // third case 3 bytes from end - 2 stop at end + 1, the smallest overrun there is, which a bound
  // off by one would let through.
  const Case cases[] = {
      {"size past the end", std::nullopt, 100000},
      {"offset past the end", 0xFFFFFFF0u, std::nullopt},
      {"one byte over", end - 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> bytes = good;
    if (c.offset) PutLe32(bytes, b + 4, *c.offset);
    if (c.size) PutLe32(bytes, b + 8, *c.size);
    TempGameDir dir;
    ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", bytes));
    lines.clear();
    EXPECT_EQ(MountPack("p.fpk", false, 0), 2) << "the pack and its nested pack";
    EXPECT_EQ(lines,
              std::vector<std::string>{"pack p.fpk: entry P/b.txt passes the end of the pack and cannot be read\n"});
    EXPECT_EQ(Read("P\\a.txt"), "aaaa");
    EXPECT_EQ(Read("P\\c.txt"), "cc");
    EXPECT_EQ(Read("P\\n.txt"), "nested");
    EXPECT_EQ(Read("P\\b.txt"), "<none>");
    EXPECT_FALSE(FindPackEntry("P\\b.txt", 0));
    auto parsed = ParsePackDirectory(bytes, 0, bytes.size());
    ASSERT_TRUE(parsed);
    // A damaged entry stays in the parsed directory with its flag set, so the count is still 4 and
    // its neighbours keep their indices. The lookup has to heed the flag, which is why b.txt was
    // not found above.
    ASSERT_EQ(parsed->entries.size(), 4u);
    EXPECT_TRUE(parsed->entries[1].damaged);
    EXPECT_FALSE(parsed->entries[0].damaged);
    UnmountAllPacks();
  }
  platform::SetLogCapture(nullptr);
}

// A nested pack whose entry passes the end is not mounted; the rest is.
TEST(PackArchive, ADamagedNestedPackIsLeftOut) {
  std::vector<std::string> lines;
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) lines.push_back(line);
  });
  PackWriter nested;
  nested.Add("n.txt", "nested");
  std::vector<uint8_t> bytes = PackWriter().Add("a.txt", "aaaa").AddPack("z.fpk", nested).Build();
  const size_t header = GetLe32(bytes, 8);
  // z.fpk is the second record. Its size becomes that of the whole pack while its offset stays
  // behind the directory, so the entry passes the end by exactly that offset.
  PutLe32(bytes, header + kPackEntrySize + 8, static_cast<uint32_t>(bytes.size()));
  TempGameDir dir;
  ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", bytes));
  EXPECT_EQ(MountPack("p.fpk", false, 0), 1);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(Read("a.txt"), "aaaa");
  EXPECT_EQ(Read("n.txt"), "<none>");
  UnmountAllPacks();
  platform::SetLogCapture(nullptr);
}

// A nested pack whose own header or directory does not read, or that
// claims the whole pack it lies in, is left out with one line naming it;
// the outer pack and its other nested packs stay mounted.
TEST(PackArchive, ABadNestedPackIsLeftOutWithOneLine) {
  std::vector<uint8_t> badVersion = PackWriter().Add("x.txt", "x").Build();
  badVersion[4] = '9';
  std::vector<uint8_t> shortDirectory = PackWriter().Add("x.txt", "x").Build();
  PutLe32(shortDirectory, 12, 1000);  // entry count past the nested pack's end
  const struct {
    const char* why;
    std::vector<uint8_t> nested;  // empty: the entry covers the whole pack
    const char* line;
  } kCases[] = {
      {"a bad version", badVersion, "its version is not \"0100\""},
      {"a directory past its end", shortDirectory, "its directory of 1000 entries passes the end of the pack"},
      {"nested in itself", {}, "it covers the whole pack it lies in"},
  };
  PackWriter good;
  good.Add("g.txt", "good");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> lines;
    platform::SetLogCapture([&](uint32_t category, const std::string& line) {
      if (category == platform::kLogError) lines.push_back(line);
    });
    PackWriter outer;
    // The entries sort as a.txt, g.fpk, n.fpk, so n.fpk is record 2. In the self-nested case it
    // first gets 8 bytes of filler, because the size of the whole pack is known only once it is
    // built.
    outer.Add("a.txt", "a")
        .AddPack("g.fpk", good)
        .Add("n.fpk", c.nested.empty() ? std::vector<uint8_t>(8, 'x') : c.nested);
    std::vector<uint8_t> bytes = outer.Build();
    if (c.nested.empty()) {
      const size_t header = GetLe32(bytes, 8);
      // Offset 0 with the full length does not pass the end, so the bounds check alone accepts it.
      // Mounted, the pack would find itself inside itself again at every level and use up the
      // slots, hence the separate cause for an entry that covers everything.
      PutLe32(bytes, header + 2 * kPackEntrySize + 4, 0);
      PutLe32(bytes, header + 2 * kPackEntrySize + 8, static_cast<uint32_t>(bytes.size()));
    }
    TempGameDir dir;
    ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", bytes));
    EXPECT_EQ(MountPack("p.fpk", false, 0), 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "pack p.fpk: nested pack n.fpk is left out: " + std::string(c.line) + "\n");
    EXPECT_EQ(Read("a.txt"), "a");
    EXPECT_EQ(Read("g.txt"), "good");
    EXPECT_EQ(Read("x.txt"), "<none>");
    UnmountAllPacks();
    platform::SetLogCapture(nullptr);
  }
}

TEST(PackArchive, MountingStopsAtTheLastSlot) {
  TempGameDir dir;
  PackWriter leaf;
  leaf.Add("leaf.txt", "leaf");
  PackWriter outer;
  // With the outer pack this makes 71, more than there are slots, so the mount has to stop early
  // and return only the number it filled.
  for (int i = 0; i < 70; ++i) outer.AddPack("n" + std::to_string(100 + i) + ".fpk", leaf);
  ASSERT_TRUE(outer.WriteTo(dir / "p.fpk"));
  EXPECT_EQ(MountPack("p.fpk", false, 0), kPackSlotCount);
  EXPECT_EQ(MountPack("p.fpk", false, kPackSlotCount), 0);
  EXPECT_TRUE(FindPackEntry("leaf.txt", 63));
}

TEST(PackArchive, AMissingPackUsesNoSlot) {
  TempGameDir dir;
  EXPECT_EQ(MountPack("none.fpk", false, 0), 0);
  EXPECT_EQ(MountGamePacks(), 0);
  EXPECT_FALSE(FindPackEntry("a", 0));
}

}  // namespace
}  // namespace emaki

namespace emaki {
namespace {

// The directory's own binary search, as the lookup has always answered, for
// directories that are not in order or hold one name twice.
std::optional<uint32_t> ReferenceSearch(const PackSlot& slot, const std::string& path) {
  auto compare = [&](uint32_t i) { return CompareNoCase(slot.prefix + std::string(slot.directory[i].Name()), path); };
  // The directory must hold at least one entry, since size() - 1 would wrap around on an empty
  // one. hi is the last index, not one past it, and the loop can end on a mid it has not compared,
  // hence the comparison after it.
  uint32_t lo = 0, hi = static_cast<uint32_t>(slot.directory.size() - 1), mid = hi / 2;
  // With e, b, c, d, a in the directory, a search for a compares c, b and e while hi drops from 4
  // to 2, 1 and 0. It ends on e, so a is missed although it stands at index 4.
  while (hi > 0 && lo < hi) {
    const int c = compare(mid);
    if (c == 0) break;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  if (compare(mid) == 0) return mid;
  return std::nullopt;
}

// Exchanges two whole directory records, so each name keeps its own offset and size and only the
// order changes.
void SwapRecords(std::vector<uint8_t>& pack, size_t a, size_t b) {
  const size_t header = GetLe32(pack, 8);
  for (size_t k = 0; k < kPackEntrySize; ++k)
    std::swap(pack[header + a * kPackEntrySize + k], pack[header + b * kPackEntrySize + k]);
}

// What a lookup of `path` should give: the directory's own search where it
// finds the name, else the first entry of that name in directory order.
std::optional<uint32_t> ExpectedEntry(const PackSlot& slot, const std::string& path) {
  // The halving search goes first because among twins it can land on a later one than the scan.
  // For a, m, m, m, z it stops at index 2, where the scan would give 1.
  if (auto found = ReferenceSearch(slot, path)) return found;
  for (uint32_t i = 0; i < slot.directory.size(); ++i) {
    if (EqualsNoCase(slot.prefix + std::string(slot.directory[i].Name()), path)) return i;
  }
  return std::nullopt;
}

// A directory out of order or holding one name twice: every name is still
// found (where the sorted search finds it, the same entry), and each fault
// is one line naming the pack and the first name it touches.
TEST(PackArchive, DisorderAndTwinsKeepEveryNameAndSayWhich) {
  // The writer sorts the names, and the swaps apply to the sorted records. In the last case a, q,
  // Q, b is sorted with b at index 1, and exchanging 1 and 3 puts b last, behind both q entries. A
  // search for b then compares a q entry and a, and ends on the q entry. The lines are compared in
  // order, twins before disorder.
  struct Case {
    const char* why;
    std::vector<std::string> names;
    std::vector<std::pair<size_t, size_t>> swaps;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"in order", {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}, {}, {}},
      {"first and last swapped: a sorted search misses both",
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {{0, 4}},
       {"pack p.fpk: its directory is out of name order; 2 entries a sorted search misses are still found "
        "(the first: Sub/e.txt)\n"}},
      {"last two swapped",
       {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"},
       {{3, 4}},
       {"pack p.fpk: its directory is out of name order; Sub/d.txt, which a sorted search misses, is still "
        "found\n"}},
      {"one name in three cases",
       {"a.txt", "m.txt", "M.TXT", "m.TXT", "z.txt"},
       {},
       {"pack p.fpk: 3 entries are named Sub/M.TXT (letter case aside); only one of them can be read\n"}},
      {"two names twice",
       {"a.txt", "a.TXT", "q.txt", "Q.txt", "z.txt"},
       {},
       {"pack p.fpk: 2 names are each given to more than one entry (the first: Sub/a.TXT); only one entry of "
        "each can be read\n"}},
      {"twins out of order",
       {"a.txt", "q.txt", "Q.txt", "b.txt"},
       {{1, 3}},
       {"pack p.fpk: 2 entries are named Sub/q.txt (letter case aside); only one of them can be read\n",
        "pack p.fpk: its directory is out of name order; Sub/b.txt, which a sorted search misses, is still "
        "found\n"}},
  };
  // Some of these names are in none of the directories, one is empty and a.tx is only the start of
  // a real name, so misses are checked against the reference as well as hits.
  const std::vector<std::string> queries = {"a.txt", "B.TXT", "c.txt", "d.TXT", "e.txt", "m.txt",
                                            "Q.TXT", "q.txt", "z.txt", "x.txt", "",      "a.tx"};
  std::vector<std::string> lines;
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) lines.push_back(line);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    PackWriter writer("Sub\\");
    // The contents of an entry are its own name, so a read shows which twin answered. The check
    // further down ignores case, as any twin will do there.
    for (const std::string& name : c.names) writer.Add(name, name);
    std::vector<uint8_t> bytes = writer.Build();
    for (auto [a, b] : c.swaps) SwapRecords(bytes, a, b);
    ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", bytes));
    lines.clear();
    ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
    EXPECT_EQ(lines, c.lines);
    const PackSlot& slot = *GetPackSlot(0);
    for (const std::string& name : queries) {
      const std::string path = "sub\\" + name;
      // Comparing the index, and not just whether there is one, also catches a lookup that settles
      // on a different twin.
      EXPECT_EQ(FindPackEntry(path, 0), ExpectedEntry(slot, path)) << path;
    }
    // Every entry's name reads as one of the entries of that name.
    for (const PackEntry& entry : slot.directory) {
      const std::string path = "Sub\\" + std::string(entry.Name());
      EXPECT_EQ(EqualsNoCase(Read(path), entry.Name()), true) << path;
    }
    UnmountAllPacks();
  }
  platform::SetLogCapture(nullptr);
}

// However many entries a pack loses, it says so in one line: the count and
// the first; the same for its nested packs that cannot be mounted.
TEST(PackArchive, ManyLostEntriesAreOneLinePerPack) {
  std::vector<std::string> lines;
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) lines.push_back(line);
  });
  PackWriter many("P\\");
  for (int i = 0; i < 1000; ++i) many.Add("f" + std::to_string(1000 + i) + ".txt", "contents");
  std::vector<uint8_t> cut = many.Build();
  // Keeps the full directory and 8 bytes of data, the length of one entry's contents. A shorter
  // cut into the directory would have the whole pack refused instead of losing 999 entries. The
  // numbers 1000 to 1999 have equal width, so f1000.txt sorts first and its data comes first.
  cut.resize(GetLe32(cut, 8) + 1000 * kPackEntrySize + 8);  // f1000.txt alone is whole

  std::vector<uint8_t> badVersion = PackWriter().Add("x.txt", "x").Build();
  badVersion[4] = '9';
  PackWriter nested;
  nested.Add("n.txt", "nested");
  PackWriter outer;
  outer.Add("a.txt", "a").AddPack("g.fpk", nested);
  // Sorted, the three refused packs come before g.fpk, which must still be mounted after them. The
  // outer pack and g.fpk make the 2 slots, and b.fpk is the first one refused.
  for (const char* name : {"b.fpk", "c.fpk", "d.fpk"}) outer.Add(name, badVersion);

  const struct {
    const char* why;
    std::vector<uint8_t> bytes;
    int slots;
    std::vector<std::string> lines;
  } kCases[] = {
      {"999 entries past the end",
       cut,
       1,
       {"pack p.fpk: 999 entries pass the end of the pack and cannot be read (the first: P/f1001.txt)\n"}},
      {"three bad nested packs",
       outer.Build(),
       2,
       {"pack p.fpk: 3 nested packs are left out (the first: b.fpk: its version is not \"0100\")\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", c.bytes));
    lines.clear();
    EXPECT_EQ(MountPack("p.fpk", false, 0), c.slots);
    EXPECT_EQ(lines, c.lines);
    UnmountAllPacks();
  }
  TempGameDir dir;
  ASSERT_TRUE(test::WriteHostFile(dir / "p.fpk", cut));
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
  EXPECT_EQ(Read("P\\f1000.txt"), "contents");
  EXPECT_EQ(Read("P\\f1500.txt"), "<none>");
  platform::SetLogCapture(nullptr);
}

}  // namespace
}  // namespace emaki
