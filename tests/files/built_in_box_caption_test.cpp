// The engine's own boxes carry the caption the game gave its window, not
// the program's built-in one.
#include <gtest/gtest.h>

#include <string>

#include "files/built_in_box.h"
#include "files/file_access.h"
#include "files/game_settings.h"
#include "platform/message_box.h"

namespace emaki {
namespace {

TEST(BuiltInBoxCaption, IsTheCaptionTheGameSet) {
  std::string caption;
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& request) {
    caption = request.caption;
    return platform::kButtonOk;
  });
  SetFileOpenBoxCaption(kBuiltInTitle);
  ShowBuiltInBox("Call stack over.\n");
  EXPECT_EQ(caption, kBuiltInTitle);
  // 霧雨館, as SetAppInfo 0 hands it on.
  SetFileOpenBoxCaption("\x96\xb6\x89\x4a\x8a\xd9");
  ShowBuiltInBox("Call stack over.\n");
  EXPECT_EQ(caption, "\x96\xb6\x89\x4a\x8a\xd9");
  SetFileOpenBoxCaption(kBuiltInTitle);
  platform::SetMessageBoxResponder(nullptr);
}

}  // namespace
}  // namespace emaki
