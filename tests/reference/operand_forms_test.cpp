// The operand names of the command reference: a form must name exactly the
// operands the compiler accepts for its row, and the page shows them after
// the name as a script writes them.
#include <gtest/gtest.h>

#include <string>

#include "command_summaries.h"
#include "script/command_table.h"

namespace {

// Works on a copy of row 315's settings and replaces only the two counts, so a case can set any
// range while the table itself stays unchanged.
emaki::CommandSettings Counts(int32_t min, int32_t max) {
  emaki::CommandSettings s = emaki::CommandRow(315).s;
  s.minOperands = min;
  s.maxOperands = max;
  return s;
}

struct FormCase {
  const char* form;
  int32_t min;
  int32_t max;
  const char* fault;  // a part of the error, or nullptr when the form fits
};

TEST(OperandForms, FormsAreCheckedAgainstTheCounts) {
  constexpr int32_t kOpen = emaki::kOpenList;
  // A null form and an empty one differ: "" fits a row without operands, while nullptr is an error
  // even at 0, 0. A count inside a form adds to the names around it, so "mask, 0-10 values" gives
  // 1 + 0 = 1 required operand and 1 + 10 = 11 in all.
  const FormCase cases[] = {
      {"register, count, \"text\"", 3, 3, nullptr},
      {"", 0, 0, nullptr},
      {"object = -1, flag = -1", 0, 2, nullptr},
      {"a, b = 0, c = current", 1, 3, nullptr},
      {"mask, 0-10 values", 1, 11, nullptr},
      {"index, 7 colours", 8, 8, nullptr},
      {"2-18 unused", 2, 18, nullptr},
      {"n, \"labels\"...", 1, kOpen, nullptr},
      {"<block>, condition", 2, 2, nullptr},
      {nullptr, 1, 1, "no operand names"},
      {nullptr, 0, 0, "no operand names"},
      {"", 1, 1, "0 required operands named, the compiler requires 1"},
      {"register, count", 3, 3, "2 required operands named, the compiler requires 3"},
      {"a, b = 0", 1, 3, "2 operands named, the compiler accepts 3"},
      {"mask, 0-9 values", 1, 11, "10 operands named, the compiler accepts 11"},
      {"index, 6 colours", 8, 8, "7 required operands named"},
      {"n", 1, kOpen, "the operands are an open list"},
      {"n, values...", 1, 2, "the operands are no open list"},
      {"values..., n", 1, kOpen, "an open list must be the last operand"},
      {"a = 0, b", 1, 2, "a required operand after an optional one"},
      {"a, b = ", 1, 2, "needs a name and a default"},
      {"a, 3-1 b", 2, 4, "bad count range"},
      {"a, 2", 3, 3, "no name after the count"},
      {"a, , b", 3, 3, "an empty operand name"},
  };
  for (const FormCase& c : cases) {
    const std::string error = qbsc::OperandFormError(315, Counts(c.min, c.max), c.form);
    SCOPED_TRACE(c.form ? c.form : "(none)");
    if (c.fault == nullptr) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.fault), std::string::npos) << error;
      // Searching backwards from position 0 can match only at the very start, so this pins the row
      // number and name as the prefix of the error.
      EXPECT_EQ(error.rfind("row 315 (RegSetStr): ", 0), 0u) << error;
    }
  }
}

TEST(OperandForms, EveryRowOfTheTableNamesItsOperands) {
  for (int row = 0; row < emaki::kCommandCount; ++row) {
    SCOPED_TRACE(row);
    // Rows 0 to 34 must hold nullptr, not an empty form. From row 35 on nullptr fails the check,
    // so a command without operands needs "" there.
    if (row < 35) {
      EXPECT_EQ(qbsc::kCommandOperands[row], nullptr);  // operators show their symbol alone
    } else {
      EXPECT_EQ(qbsc::OperandFormError(row, emaki::CommandRow(row).s, qbsc::kCommandOperands[row]), "");
    }
  }
}

TEST(OperandForms, ThePageShowsTheOperandsAfterTheName) {
  std::string page;
  std::string error;
  ASSERT_TRUE(qbsc::CommandReference(&page, &error)) << error;
  // The count column prints a range as 0-1 and an open list as 1+. It need not equal the number of
  // names shown: If2 shows condition alone and still counts 2.
  const char* const lines[] = {
      "| 315 | `RegSetStr register, count, \"text\"` | 3 | statement |",
      "| 125 | `If2 condition` | 2 | statement |",
      "| 127 | `EndIf` | 1 | statement |",
      "| 145 | `SErase surface = -1` | 0-1 | statement |",
      "| 124 | `On n, \"labels\"...` | 1+ | statement |",
      "| 39 | `%Random(n)` | 1 |",
      "| 35 | `%MouseX` | 0 |",
      "| 59 | `\\Face(character, face)` | 2 | message text |",
      "| 76 | `\\StandW()` | 0 | message text |",
      "| 98 | `\\v x, y;` | 2 | message text |",
      "| 89 | `\\n` | 0 | message text |",
      "| 19 | `+` | 1 (+1 left) |",
  };
  // The leading newline ties each match to the start of a line, while the end stays open, so more
  // text may follow on the same line.
  for (const char* line : lines) EXPECT_NE(page.find(std::string("\n") + line), std::string::npos) << line;
}

}  // namespace
