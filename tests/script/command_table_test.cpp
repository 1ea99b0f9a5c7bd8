#include "script/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace emaki {
namespace {

TEST(CommandTable, SignatureOfTheTable) {
  EXPECT_EQ(CommandSignature(), 0x07F20198u);
  EXPECT_EQ(CommandSignature() & 0xFFFF, 408u);
}
}  // namespace
}  // namespace emaki
