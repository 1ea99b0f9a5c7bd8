#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "platform/backend.h"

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

}  // namespace
}  // namespace emaki::platform
