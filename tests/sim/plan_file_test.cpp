/*
 * Checks how plan text is parsed into PlanEntry records and how the file that holds it is found
 * and read. The parsing tests go through Parse, which turns text into bytes for ParsePlanText;
 * ExpectEntry then compares a record with an Expected one. The loading tests put loose files or a
 * pack into a TempGameDir and call Load, which fixes the directory and code bits for LoadPlanFile.
 * A pack has to be written before MountPack and mounted before Load.
 */
#include "sim/plan_file.h"

#include <gtest/gtest.h>

#include "files/pack_archive.h"
#include "platform/message_box.h"
#include "support/fbx_encoder.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::PackWriter;
using test::TempGameDir;

// The length comes from the view, so a zero byte inside the text is kept and no terminator is
// added; the tests of cut-off text depend on both.
std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The default code bits show up in the expected codes as 0x1000000: a code of 48 in the text is
// expected as 0x1000030.
std::vector<PlanEntry> Parse(std::string_view text, int32_t codeBits = kPlanFileCodeBit) {
  std::vector<PlanEntry> entries;
  std::vector<uint8_t> bytes = Bytes(text);
  ParsePlanText(bytes, codeBits, &entries);
  return entries;
}

// One entry as expected: code, the eight date fields in file order (year,
// month, day, weekday, hour, minute, second, millisecond), values, name, text.
struct Expected {
  int32_t code;
  // Held as int so that the time fields compare by value after they are cut to 16 signed bits:
  // 65537 is expected as 1, and -1 stays -1.
  int fields[8];
  int32_t values[3];
  std::string name;
  // No value means that the record has no text, which the comparison keeps apart from an empty
  // string.
  std::optional<std::string> text;
};

void ExpectEntry(const PlanEntry& got, const Expected& want, const std::string& why) {
  EXPECT_EQ(got.code, want.code) << why;
  const Date& d = got.date;
  int fields[8] = {d.year, d.month, d.day, d.weekday, d.hour, d.minute, d.second, d.millisecond};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fields[i], want.fields[i]) << why << " field " << i + 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got.values[i], want.values[i]) << why << " value " << i + 1;
  EXPECT_EQ(got.name, want.name) << why;
  EXPECT_EQ(got.text, want.text) << why;
}

struct ParseCase {
  std::string why;
  std::string text;
  std::vector<Expected> entries;
};

// A record is fourteen fields: the code, eight date fields, three values, the name and the text. A
// line break inside an unfinished record separates fields like a blank. Numbers too large for 32
// bits stop at 4294967295, so 99999999999 is expected as -1, while -2147483649 wraps to INT32_MAX.
// In the octal case 08 fills two fields, hour 0 and minute 8, which is why that line has one
// number fewer.
TEST(PlanFile, ReadsRecordsFieldByField) {
  const ParseCase cases[] = {
      {"a yearly entry whose empty text takes the name",
       "0x800010, 2005, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, \"\x8C\x9B\x96\x40\x8B\x4C\x94\x4F\x93\xFA\", \"\"\r\n",
       {{0x1800010,
         {2005, 5, 3, 0, 0, 0, 0, 0},
         {0, 0, 0},
         "\x8C\x9B\x96\x40\x8B\x4C\x94\x4F\x93\xFA",
         "\x8C\x9B\x96\x40\x8B\x4C\x94\x4F\x93\xFA"}}},
      {"every field in place",
       "48 2004 2 29 7 23 59 58 999 -1 +2 300 name text",
       {{0x1000030, {2004, 2, 29, 7, 23, 59, 58, 999}, {-1, 2, 300}, "name", "text"}}},
      {"a record over three lines",
       "16, 2005, 5,\n  3, 0, 8, 30,\n 0, 0, 1, 2, 3, \"n\", \"t\"\n",
       {{0x1000010, {2005, 5, 3, 0, 8, 30, 0, 0}, {1, 2, 3}, "n", "t"}}},
      {"comments, blank lines and a comment after the last field",
       "// the plan\r\n\r\n   \r\n0,2005,5,3,0,0,0,0,0,0,0,0,a,b // note, 1, 2\r\n// end",
       {{0x1000000, {2005, 5, 3, 0, 0, 0, 0, 0}, {0, 0, 0}, "a", "b"}}},
      {"a comment straight after a number",
       "0//x\n2005 5 3 0 0 0 0 0 0 0 0 a b",
       {{0x1000000, {2005, 5, 3, 0, 0, 0, 0, 0}, {0, 0, 0}, "a", "b"}}},
      {"an empty name and an empty text give no text",
       "0,2005,5,3,0,0,0,0,0,0,0,0,\"\",\"\"",
       {{0x1000000, {2005, 5, 3, 0, 0, 0, 0, 0}, {0, 0, 0}, "", std::nullopt}}},
      {"bases: hex, octal, and 08 read as 0 then 8",
       "0x10 2005 010 3 0 08 0 0 0 0 0 n t",
       {{0x1000010, {2005, 8, 3, 0, 0, 8, 0, 0}, {0, 0, 0}, "n", "t"}}},
      {"0x without a hex digit reads the 0 alone",
       "0 2005 5 3 0 0 0 0 0 0 0 0xname t",
       {{0x1000000, {2005, 5, 3, 0, 0, 0, 0, 0}, {0, 0, 0}, "xname", "t"}}},
      {"values beyond the signed range are read unsigned",
       "0 2005 5 3 0 0 0 0 0 4294967295 2147483648 99999999999 n t\n"
       "0 2005 5 3 0 0 0 0 0 -2147483649 -2147483648 0xFFFFFFFE n t",
       {{0x1000000, {2005, 5, 3, 0, 0, 0, 0, 0}, {-1, INT32_MIN, -1}, "n", "t"},
        {0x1000000, {2005, 5, 3, 0, 0, 0, 0, 0}, {INT32_MAX, INT32_MIN, -2}, "n", "t"}}},
      {"the time fields keep their low 16 bits",
       "0 2005 5 3 0 65537 -1 0 0 0 0 0 n t",
       {{0x1000000, {2005, 5, 3, 0, 1, -1, 0, 0}, {0, 0, 0}, "n", "t"}}},
  };
  for (const ParseCase& c : cases) {
    std::vector<PlanEntry> got = Parse(c.text);
    // Stops the test on a wrong count, because the loop below indexes c.entries by the size of
    // got.
    ASSERT_EQ(got.size(), c.entries.size()) << c.why;
    for (size_t i = 0; i < got.size(); ++i) ExpectEntry(got[i], c.entries[i], c.why);
  }
}

// A name holds at most 31 bytes, and cutting keeps characters whole. With 30 bytes taken, a
// two-byte character or a CR LF would make 32, so it is left out, and so is the e after it
// although one byte would still fit. An unquoted token may begin with a double-byte character, but
// a later one ends it: the text 8F 74 95 AA gives 8F 74, and the leftover bytes make no second
// entry.
TEST(PlanFile, DecodesTokens) {
  struct Case {
    std::string why, name, text;  // as written in the file
    std::string wantName;
    std::optional<std::string> wantText;
  } cases[] = {
      {"escaped quote in the name, CR LF from \\n", "\"a\\\"b\"", "\"\\n\"", "a\"b", "\r\n"},
      {"\\N, \\t, \\T, an escaped backslash and letter", "\"x\"", "\"1\\N2\\t3\\T4\\\\5\\q\"", "x", "1\r\n2\t3\t4\\5q"},
      {"a double-byte character whose second byte is a backslash", "\"\x95\x5C\x8E\xA6\"", "\"\x83\x5C\"",
       "\x95\x5C\x8E\xA6", "\x83\x5C"},
      {"a double-byte character ends an unquoted token",
       "\x95\x5C"
       "ab_9",
       "\x8F\x74\x95\xAA",
       "\x95\x5C"
       "ab_9",
       "\x8F\x74"},
      {"40 single-byte characters keep their first 31", "\"" + std::string(40, 'n') + "\"", "t", std::string(31, 'n'),
       "t"},
      {"an unquoted name cut at 31 bytes", std::string(40, 'u'), "t", std::string(31, 'u'), "t"},
      {"a double-byte character that does not fit is left out", "\"" + std::string(30, 'd') + "\x8E\xA6" + "e\"", "t",
       std::string(30, 'd'), "t"},
      {"CR LF that does not fit is left out", "\"" + std::string(30, 'c') + "\\n\"", "t", std::string(30, 'c'), "t"},
      {"the text has no limit", "n", "\"" + std::string(300, 'x') + "\"", "n", std::string(300, 'x')},
      {"an empty text takes the name", "name", "\"\"", "name", "name"},
  };
  for (const Case& c : cases) {
    std::vector<PlanEntry> got = Parse("0,2005,5,3,0,0,0,0,0,0,0,0," + c.name + "," + c.text + "\n");
    ASSERT_EQ(got.size(), 1u) << c.why;
    EXPECT_EQ(got[0].name, c.wantName) << c.why;
    EXPECT_EQ(got[0].text, c.wantText) << c.why;
  }
}

// The faulty line sits between two good records, so a count of 2 shows both that it gave no entry
// and that reading resumed at the next line. In the double-byte case 0x5C is a trail byte and not
// an escape, and the quote after it must not open a string that would swallow the following
// record. A lone CR also ends the line being skipped.
TEST(PlanFile, BadLinesAreDroppedAndReadingGoesOn) {
  const std::string good = "0,2005,5,3,0,0,0,0,0,0,0,0,ok,ok\n";
  struct Case {
    std::string why, line;
  } cases[] = {
      {"not a leap year", "0,2005,2,29,0,0,0,0,0,0,0,0,n,t\n"},
      {"year 0", "0,0,5,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"year 10000", "0,10000,5,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"month 0", "0,2005,0,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"month 13", "0,2005,13,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"day 0", "0,2005,5,0,0,0,0,0,0,0,0,0,n,t\n"},
      {"day 31 of April", "0,2005,4,31,0,0,0,0,0,0,0,0,n,t\n"},
      {"weekday 8", "0,2005,5,3,8,0,0,0,0,0,0,0,n,t\n"},
      {"weekday -1", "0,2005,5,3,-1,0,0,0,0,0,0,0,n,t\n"},
      {"a word where a number belongs", "0,2005,May,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"a lone sign", "-,2005,5,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"a quote where a number belongs", "\"0\",2005,5,3,0,0,0,0,0,0,0,0,n,t\n"},
      {"double-byte text after the fault, with a trail byte 0x5C", "0,2005,13,\x95\x5C\"\x83\x5C,\r\n"},
      {"a bad line that ends in CR alone", "0,2005,13,3\r"},
  };
  for (const Case& c : cases) {
    std::vector<PlanEntry> got = Parse(good + c.line + good);
    ASSERT_EQ(got.size(), 2u) << c.why;
    EXPECT_EQ(got[1].name, "ok") << c.why;
  }
  // A fault on the second line of a record drops it; the next line starts afresh.
  EXPECT_EQ(Parse("0,2005,\n13,3,0,0,0,0,0,0,0,0,n,t\n" + good).size(), 1u);
}

// The counts include the good record in front, so 1 means that the tail gave nothing and 2 that it
// gave an entry. The end of the bytes closes an open quote, so a text cut there still counts, but
// an open quote in the name takes in the rest and leaves no text field. After a zero byte nothing
// is read, so the good record behind it adds no entry.
TEST(PlanFile, TruncatedAndOddTextNeverReadsPastTheEnd) {
  const std::string good = "0,2005,5,3,0,0,0,0,0,0,0,0,ok,ok\n";
  struct Case {
    std::string why, tail;
    size_t entries;
  } cases[] = {
      {"a record cut after its numbers", "0,2005,5,3,0,0,0,0,0,0,0,0,", 1},
      {"a record cut after its name", "0,2005,5,3,0,0,0,0,0,0,0,0,n ", 1},
      {"a record cut inside a number", "0,20", 1},
      {"an open quote runs to the end", "0,2005,5,3,0,0,0,0,0,0,0,0,n,\"open", 2},
      {"an open quote in the name swallows the rest", "0,2005,5,3,0,0,0,0,0,0,0,0,\"n,t\n", 1},
      {"a backslash at the very end", "0,2005,5,3,0,0,0,0,0,0,0,0,n,\"ab\\", 2},
      {"a lead byte at the very end of a quote", "0,2005,5,3,0,0,0,0,0,0,0,0,n,\"ab\x95", 2},
      {"a lead byte at the very end, unquoted", "0,2005,5,3,0,0,0,0,0,0,0,0,n,\x95", 2},
      {"a lead byte at the very end of a bad line", "0,2005,13,\x95", 1},
      {"a zero byte ends the text", std::string("0,2005,5,3,0,0,0,0,0,0,0,0,n,t\n", 31) + '\0' + good, 2},
      {"a zero byte inside a record", std::string("0,2005,5,3,0,0,0,0,0,0,0,0,n") + '\0' + ",t\n", 1},
  };
  for (const Case& c : cases) {
    std::vector<PlanEntry> got = Parse(good + c.tail);
    ASSERT_EQ(got.size(), c.entries) << c.why;
    EXPECT_EQ(got[0].name, "ok") << c.why;
  }
  // The last byte is a lead byte with no second byte behind it; it is kept as a single byte.
  std::vector<PlanEntry> open = Parse(good + "0,2005,5,3,0,0,0,0,0,0,0,0,n,\"ab\x95");
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[1].text, "ab\x95");
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("  // only a comment").empty());
}

// Bit 31 is taken off the code bits before they are merged: 0x81000000 becomes 0x1000000, and
// 0x40000100 | 0x1000000 is 0x41000100. The second parse merges nothing.
TEST(PlanFile, CodeBitsAreOredInWithoutBit31) {
  std::vector<PlanEntry> got = Parse("0x40000100,2005,5,3,0,0,0,0,0,0,0,0,n,t", static_cast<int32_t>(0x81000000u));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0x41000100);
  got = Parse("0x80000000,2005,5,3,0,0,0,0,0,0,0,0,n,t", 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, INT32_MIN);  // bit 31 written in the file stays
}

// Three records of which two survive: 2005 has no February 29, so the middle one is dropped.
// ExpectPlan spells out the other two, so both places have to change together.
const std::string kPlan =
    "// plan\r\n"
    "0x800010, 2005, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, \"\x8C\x9B\x96\x40\x8B\x4C\x94\x4F\x93\xFA\", \"\"\r\n"
    "0, 2005, 2, 29, 0, 0, 0, 0, 0, 0, 0, 0, bad, bad\r\n"
    "81, 2005, 3, 18, 0, 0, 0, 0, 0, 0, 0, 0, \"\x8F\x74\x95\xAA\", \"\\n\"\r\n";

void ExpectPlan(const std::vector<PlanEntry>& got, const std::string& why) {
  // A failed ASSERT leaves this helper only; the calling test goes on with its next step.
  ASSERT_EQ(got.size(), 2u) << why;
  ExpectEntry(got[0],
              {0x1800010,
               {2005, 5, 3, 0, 0, 0, 0, 0},
               {0, 0, 0},
               "\x8C\x9B\x96\x40\x8B\x4C\x94\x4F\x93\xFA",
               "\x8C\x9B\x96\x40\x8B\x4C\x94\x4F\x93\xFA"},
              why);
  // 81 is 0x51, which the code bit turns into 0x1000051, and the quoted escape has become CR LF.
  ExpectEntry(got[1], {0x1000051, {2005, 3, 18, 0, 0, 0, 0, 0}, {0, 0, 0}, "\x8F\x74\x95\xAA", "\r\n"}, why);
}

bool Load(std::vector<PlanEntry>* entries, std::string_view baseName = kPlanBaseName) {
  return LoadPlanFile(entries, kPlanDirectory, baseName, kPlanFileCodeBit);
}

// The same two entries must come out however the plan is stored. The plan bytes are compressed
// first and the pack is built around the result, so the last case goes through both layers.
TEST(PlanFile, LoadsPlainAndCompressedFilesLooseOrPacked) {
  struct Case {
    std::string why;
    std::string loose;  // path under the game folder, "" none
    bool fbx;
    bool packed;
  } cases[] = {
      {"plain, loose", "Dat/VD_PlanS.CPD", false, false},
      {"plain, lower case on disk", "dat/vd_plans.cpd", false, false},
      {"compressed, loose", "Dat/VD_PlanS.FBX", true, false},
      {"plain, in a pack", "", false, true},
      {"compressed, in a pack", "", true, true},
  };
  for (const Case& c : cases) {
    TempGameDir dir;
    std::vector<uint8_t> plain = Bytes(kPlan);
    std::vector<uint8_t> data = c.fbx ? EncodeFbx(plain, "CPD") : plain;
    if (c.packed) {
      ASSERT_TRUE(PackWriter("Dat\\").Add(c.fbx ? "VD_PlanS.FBX" : "VD_PlanS.CPD", data).WriteTo(dir / "p.fpk"));
      ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
    } else {
      ASSERT_TRUE(dir.Write(c.loose, data));
    }
    std::vector<PlanEntry> entries;
    ASSERT_TRUE(Load(&entries)) << c.why;
    ExpectPlan(entries, c.why);
  }
}

std::string OneEntry(std::string_view name) { return "0,2005,5,3,0,0,0,0,0,0,0,0," + std::string(name) + ",t\n"; }

// The files are present at once and differ in the name of their one record, so the loaded name
// shows which candidate won. VD_PlanS.BIN does not exist, so its extension gives way to FBX; Other
// has no FBX, so the search goes on to CPD.
TEST(PlanFile, FindsTheFileInOrder) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Dat/VD_PlanS.CPD", OneEntry("cpd")));
  ASSERT_TRUE(dir.Write("Dat/VD_PlanS.FBX", EncodeFbx(Bytes(OneEntry("fbx")), "CPD")));
  ASSERT_TRUE(dir.Write("Dat/VD_PlanS.TXT", OneEntry("txt")));
  ASSERT_TRUE(dir.Write("Dat/Other.CPD", OneEntry("other")));
  struct Case {
    std::string baseName, name;
  } cases[] = {
      {"VD_PlanS", "fbx"},      // FBX before CPD
      {"vd_plans", "fbx"},      // names match without regard to case
      {"VD_PlanS.TXT", "txt"},  // a name with an extension is tried as it is first
      {"VD_PlanS.BIN", "fbx"},  // then its extension replaced
      {"Other", "other"},       // CPD when there is no FBX
  };
  for (const Case& c : cases) {
    std::vector<PlanEntry> entries;
    ASSERT_TRUE(Load(&entries, c.baseName)) << c.baseName;
    ASSERT_EQ(entries.size(), 1u) << c.baseName;
    EXPECT_EQ(entries[0].name, c.name) << c.baseName;
  }
  // A pack's entry comes before a loose file of the same name.
  ASSERT_TRUE(
      PackWriter("Dat\\").Add("VD_PlanS.FBX", EncodeFbx(Bytes(OneEntry("pack")), "CPD")).WriteTo(dir / "p.fpk"));
  ASSERT_EQ(MountPack("p.fpk", false, 0), 1);
  std::vector<PlanEntry> entries;
  // The base name that gave fbx before now gives pack, with the loose files still in place.
  ASSERT_TRUE(Load(&entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "pack");
}

TEST(PlanFile, LoadingAppendsToTheEntriesAlreadyThere) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Dat/VD_PlanS.CPD", OneEntry("b")));
  std::vector<PlanEntry> entries(1);
  entries[0].name = "a";
  ASSERT_TRUE(Load(&entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[1].name, "b");
}

TEST(PlanFile, AMissingOrUnreadableFileLoadsNothing) {
  std::vector<platform::MessageBoxRequest> boxes;
  // Records each message box and answers it with cancel, so the check at the end can show that
  // none was asked for.
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
    boxes.push_back(r);
    return platform::kButtonCancel;
  });
  {
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("VD_PlanS.CPD", OneEntry("elsewhere")));  // not under Dat
    std::vector<PlanEntry> entries;
    EXPECT_FALSE(Load(&entries));
    EXPECT_TRUE(entries.empty());
  }
  // These files open but cannot be decoded. The damaged stream is three copies of the plan,
  // encoded and cut to half its bytes. Encoding no bytes counts as a failure too, not as an empty
  // plan.
  struct Case {
    std::string why;
    std::vector<uint8_t> data;
  } cases[] = {
      {"a damaged stream",
       [] {
         std::vector<uint8_t> fbx = EncodeFbx(Bytes(kPlan + kPlan + kPlan), "CPD");
         fbx.resize(fbx.size() / 2);
         return fbx;
       }()},
      {"a header only", EncodeFbx({}, "CPD")},
      {"not FBX at all", Bytes(kPlan)},
      {"a header that claims more than it holds", FbxFile(1000, {0x00, 'a'}, "CPD")},
  };
  for (const Case& c : cases) {
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Dat/VD_PlanS.FBX", c.data));
    ASSERT_TRUE(dir.Write("Dat/VD_PlanS.CPD", OneEntry("cpd")));  // the found FBX is not passed over
    std::vector<PlanEntry> entries;
    EXPECT_FALSE(Load(&entries)) << c.why;
    EXPECT_TRUE(entries.empty()) << c.why;
  }
  // The responder holds a reference to boxes, so it is removed while that vector still exists.
  platform::SetMessageBoxResponder(nullptr);
  EXPECT_TRUE(boxes.empty());  // the files opened; only their contents were bad
}

}  // namespace
}  // namespace emaki
