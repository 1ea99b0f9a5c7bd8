// The command reference: every row of the command table with its operand
// counts, where the compiler accepts it and what it does. A change of the
// table changes this text, so the committed page is checked against it.
#include <cstdio>
#include <string>

#include "command_summaries.h"

namespace qbsc {
namespace {

struct Section {
  int first;
  int last;
  const char* title;
  const char* intro;
};

constexpr Section kSections[] = {
    {0, 34, "Punctuation and operators",
     "Operators bind by their precedence (higher first); operands left of the name count as extra operands."},
    {35, 51, "Expression functions", "Names that yield a value inside an expression."},
    {52, 100, "Message-text control sequences",
     "Written inside a message block `{n ...}`, with their operands in parentheses or up to `;`."},
    {101, 407, "Statements", "Commands that start a line, their operands separated by commas."},
};

// The compiler states of the row's context mask, as a reader knows them.
std::string Where(uint32_t mask) {
  std::string out;
  auto add = [&out](const char* what) {
    if (!out.empty()) out += ", ";
    out += what;
  };
  if (mask & 0x1) add("statement");
  if (mask & 0x1000) add("operand");
  if (mask & 0x100) add("after an operand");
  if (mask & 0x110000) add("message text");
  if (mask & 0x11000000) add("sequence operands");
  return out.empty() ? "-" : out;
}

std::string Operands(const emaki::CommandSettings& s) {
  char text[48];
  if (s.maxOperands == emaki::kOpenList)
    std::snprintf(text, sizeof text, "%d+", static_cast<int>(s.minOperands));
  else if (s.minOperands == s.maxOperands)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(s.minOperands));
  else
    std::snprintf(text, sizeof text, "%d-%d", static_cast<int>(s.minOperands), static_cast<int>(s.maxOperands));
  std::string out = text;
  if (s.extraOperands > 0) out += " (+" + std::to_string(s.extraOperands) + " left)";
  return out;
}

// A name as a code span in a table cell.
std::string Cell(const char* name) {
  std::string out = "`";
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '|') out += '\\';
    out += *p;
  }
  return out + "`";
}

}  // namespace

std::string CommandReference() {
  std::string out =
      "# Command reference\n\n"
      "Every name of the script language, in the order of the command table (the row is the number\n"
      "compiled scripts carry). Written by `qbsc --reference` from the table itself; the test\n"
      "`command_reference` fails when this page and the table differ (`scripts/update-command-reference`\n"
      "writes it again). Operands: the counts the compiler accepts (`n+`: an open list). Where: the\n"
      "places the compiler recognises the name. The guide to writing games is `docs/scripting.md`.\n";
  for (const Section& section : kSections) {
    out += "\n## " + std::string(section.title) + "\n\n" + section.intro + "\n\n";
    out += "| Row | Name | Operands | Where | What it does |\n|---|---|---|---|---|\n";
    for (int row = section.first; row <= section.last; ++row) {
      const emaki::CommandRecord& r = emaki::CommandRow(row);
      out += "| " + std::to_string(row) + " | " + Cell(r.name) + " | " + Operands(r.s) + " | " +
             Where(r.s.contextMask) + " | " + kCommandSummaries[row];
      if (r.s.precedence >= 0) out += " Precedence " + std::to_string(r.s.precedence) + ".";
      out += " |\n";
    }
  }
  return out;
}

}  // namespace qbsc
