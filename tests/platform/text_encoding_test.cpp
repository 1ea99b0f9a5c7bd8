#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace emaki::platform {
namespace {

// 表 (95 5C) and ソ (83 5C) carry 0x5C as their trail byte.
constexpr char kHyouSo[] = "\x95\x5C\x83\x5C";

TEST(TextEncoding, RoundTripsShiftJisThroughUtf8) {
  EXPECT_EQ(Cp932ToUtf8(kHyouSo), "表ソ");
  EXPECT_EQ(Utf8ToCp932("表ソ"), kHyouSo);
  EXPECT_EQ(Cp932ToUtf8("Graph\\bg01"), "Graph\\bg01");  // code page 932 keeps 0x5C a backslash
}

TEST(TextEncoding, RoundTripsShiftJisThroughUtf16) {
  EXPECT_EQ(Cp932ToUtf16(kHyouSo), u"表ソ");
  EXPECT_EQ(Utf16ToCp932(u"表ソ"), kHyouSo);
}

TEST(TextEncoding, ReplacesWhatCannotBeConverted) {
  EXPECT_EQ(Cp932ToUtf8("a\x81"), "a?");  // a lead byte without its trail byte
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80"
                        "b"),
            "a?b");  // no emoji in code page 932
}

TEST(TextEncoding, CutsNeverSplitADoubleByteCharacter) {
  EXPECT_EQ(Cp932CutLength("ab\x95\x5C", 3), 2u);
  EXPECT_EQ(Cp932CutLength("ab\x95\x5C", 4), 4u);
  EXPECT_EQ(Cp932CutLength("abc", 10), 3u);
}

TEST(TextEncoding, PathFormsKeepTheirRoom) {
  std::string long_name(600, 'a');
  EXPECT_EQ(Cp932ToUtf16Path(long_name).size(), 519u);
  EXPECT_EQ(Cp932ToUtf16Path(std::string(519, 'a')).size(), 519u);

  // 518 units, then a surrogate pair at 519/520: the pair is dropped whole.
  std::u16string with_pair(518, u'a');
  with_pair += u"\U0001F600";
  with_pair += u"b";
  std::string as_sjis = Utf16ToCp932(with_pair);  // the pair itself becomes '?'
  EXPECT_EQ(as_sjis.size(), 520u);

  std::u16string wide(300, u'表');
  std::string narrow = Utf16ToCp932Path(wide);
  EXPECT_EQ(narrow.size(), 258u);  // 259 would split a double-byte character
  EXPECT_EQ(Utf16ToCp932Path(u"abc").size(), 3u);
}

}  // namespace
}  // namespace emaki::platform
