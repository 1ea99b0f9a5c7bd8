#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/log.h"

namespace emaki::platform {
namespace {

TEST(MessageBox, WithoutDisplayCancelIsTheAnswerWhereOffered) {
  SetMessageBoxResponder(nullptr);
  EXPECT_EQ(ShowMessageBox("x", "t", kBoxRetryCancel), kButtonCancel);
  EXPECT_EQ(ShowMessageBox("x", "t", kBoxOkCancel | kBoxIconWarning), kButtonCancel);
  EXPECT_EQ(ShowMessageBox("x", "t", kBoxOk), kButtonOk);
}

TEST(MessageBox, ResponderSeesTheBoxAndChoosesTheButton) {
  MessageBoxRequest seen;
  SetMessageBoxResponder([&](const MessageBoxRequest& r) {
    seen = r;
    return kButtonRetry;
  });
  EXPECT_EQ(ShowMessageBox("Cannot open file 'a'", "title", kBoxRetryCancel), kButtonRetry);
  EXPECT_EQ(seen.text, "Cannot open file 'a'");
  EXPECT_EQ(seen.caption, "title");
  EXPECT_EQ(seen.type, kBoxRetryCancel);
  SetMessageBoxResponder(nullptr);
}

// Whatever answers the box, its text is also one error line: after the
// place the layers above give, its own line breaks made blanks, Shift-JIS
// made UTF-8.
TEST(MessageBox, ItsTextIsAlsoOneErrorLineAfterThePlace) {
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == kLogError) lines.push_back(line);
  });
  SetMessageBoxResponder([](const MessageBoxRequest&) { return kButtonOk; });
  const struct {
    std::string (*place)();
    const char* text;
    const char* line;
  } kCases[] = {
      {[] { return std::string("Script/a.qbs:12"); }, "Call stack under.\n", "Script/a.qbs:12: Call stack under.\n"},
      {[] { return std::string(); }, "Label label not found.\n", "Label label not found.\n"},
      {nullptr, "two\r\nlines\n\n", "two  lines\n"},
      {nullptr, "\x8f\x49\x97\xb9", "\xe7\xb5\x82\xe4\xba\x86\n"},  // 終了
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    SetHook(&MessageBoxHooks::place, c.place);
    lines.clear();
    ShowMessageBox(c.text, "t", kBoxOk);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
  SetHook(&MessageBoxHooks::place, nullptr);
  SetMessageBoxResponder(nullptr);
  SetLogCapture(nullptr);
}

// A box a script meets every tick is told on stderr once for its place and
// text; a box without a place is told each time.
TEST(MessageBox, TheSameBoxAtTheSamePlaceIsToldOnce) {
  ForgetToldMessageBoxes();
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == kLogError) lines.push_back(line);
  });
  SetMessageBoxResponder([](const MessageBoxRequest&) { return kButtonOk; });
  static std::string place;
  SetHook(&MessageBoxHooks::place, [] { return place; });
  const struct {
    const char* place;
    const char* text;
  } shown[] = {
      {"Script/a.qbs:12", "Label label not found.\n"},
      {"Script/a.qbs:12", "Label label not found.\n"},
      {"Script/a.qbs:12", "Call stack under.\n"},
      {"Script/a.qbs:13", "Label label not found.\n"},
      {"Script/b.qbs:12", "Label label not found.\n"},
      {"", "Label label not found.\n"},
      {"", "Label label not found.\n"},
      {"Script/a.qbs:12", "Label label not found.\n"},
  };
  int answered = 0;
  for (const auto& s : shown) {
    place = s.place;
    answered += ShowMessageBox(s.text, "t", kBoxOk) == kButtonOk;
  }
  EXPECT_EQ(answered, 8);  // every box is still shown and answered
  const std::vector<std::string> told = {
      "Script/a.qbs:12: Label label not found.\n",
      "Script/a.qbs:12: Call stack under.\n",
      "Script/a.qbs:13: Label label not found.\n",
      "Script/b.qbs:12: Label label not found.\n",
      "Label label not found.\n",
      "Label label not found.\n",
  };
  EXPECT_EQ(lines, told);
  // A new game tells them again.
  ForgetToldMessageBoxes();
  lines.clear();
  place = "Script/a.qbs:12";
  ShowMessageBox("Label label not found.\n", "t", kBoxOk);
  EXPECT_EQ(lines, std::vector<std::string>{"Script/a.qbs:12: Label label not found.\n"});
  SetHook(&MessageBoxHooks::place, nullptr);
  SetMessageBoxResponder(nullptr);
  SetLogCapture(nullptr);
}

}  // namespace
}  // namespace emaki::platform
