// The command reference: every row of the command table with its operands
// by name, their counts, where the compiler accepts it and what it does. A
// change of the table changes this text, so the committed page is checked
// against it; a row whose operand names do not fit its counts stops it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_summaries.h"

namespace qbsc {
namespace {

// Decides how Usage writes a row and whether the row may carry operand names: a symbol must have
// none, the other shapes must have a form that fits their counts.
enum class Shape { kSymbol, kFunction, kSequence, kStatement };

// A run of table rows shown under one heading; `first` and `last` are both included.
struct Section {
  int first;
  int last;
  Shape shape;
  const char* title;
  const char* intro;
};

// The ranges follow each other without a gap, 0 to 407, and are written by hand. A row outside
// them would be neither printed nor checked, so inserting a row in the table means shifting every
// range behind it.
constexpr Section kSections[] = {
    {0, 34, Shape::kSymbol, "Punctuation and operators",
     "Operators bind by their precedence (higher first); operands left of the name count as extra operands.\n"
     "Their operands are the expressions around the symbol, so these rows show the symbol alone."},
    {35, 51, Shape::kFunction, "Expression functions",
     "Names that yield a value inside an expression, with their operands in parentheses."},
    {52, 100, Shape::kSequence, "Message-text control sequences",
     "Written inside a message block `{n ...}`: a name ending in `(` takes its operands up to `)`, the\n"
     "others up to `;` (shown), and the eight names without operands take none."},
    {101, 407, Shape::kStatement, "Statements", "Commands that start a line, their operands separated by commas."},
};

// One operand name of a form, with how many operands it stands for.
struct Item {
  // A view into the form string, so the item must not outlive that string.
  std::string_view text;
  // `required` and `optional` are added up over a form: the first sum must equal the table's
  // minimum, both together its maximum.
  int required = 0;
  int optional = 0;
  // Set for "name...", which leaves both counts at 0: an open list adds nothing to the minimum.
  bool open = false;
  bool hidden = false;  // supplied by the compiler
};

// Takes the decimal digits off the front of `s`. Without a leading digit it returns false and
// leaves both arguments as they were, so the caller can go on to try the other forms.
bool ReadCount(std::string_view* s, int* out) {
  size_t n = 0;
  int value = 0;
  while (n < s->size() && (*s)[n] >= '0' && (*s)[n] <= '9') value = value * 10 + ((*s)[n++] - '0');
  if (n == 0) return false;
  s->remove_prefix(n);
  *out = value;
  return true;
}

// "name", "name = default", "N name", "A-B name", "name..." or "<block>".
bool ParseItem(std::string_view text, Item* item, std::string* why) {
  item->text = text;
  // The block number is no operand a script writes, yet the table's counts include it. It
  // therefore counts as required here, while Usage leaves it out.
  if (text == "<block>") {
    item->required = 1;
    item->hidden = true;
    return true;
  }
  std::string_view rest = text;
  int low = 0;
  // A leading digit always means a count, so an operand name cannot begin with one. "3 name" gives
  // 3 required and 0 optional; "2-4 name" gives low 2 and high 4, hence 2 required and 2 optional.
  if (ReadCount(&rest, &low)) {
    int high = low;
    if (!rest.empty() && rest[0] == '-') {
      rest.remove_prefix(1);
      if (!ReadCount(&rest, &high) || high < low) {
        *why = "bad count range in \"" + std::string(text) + "\"";
        return false;
      }
    }
    // What is left must be a space and at least one more character. A default is refused here
    // because a count already says how many operands may be left out.
    if (rest.size() < 2 || rest[0] != ' ' || rest.find(" = ") != std::string_view::npos) {
      *why = "no name after the count in \"" + std::string(text) + "\"";
      return false;
    }
    item->required = low;
    item->optional = high - low;
    return true;
  }
  if (text.size() > 3 && text.substr(text.size() - 3) == "...") {
    item->open = true;
    return true;
  }
  const size_t equals = text.find(" = ");
  if (equals != std::string_view::npos) {
    // " = " is three characters long, so equals + 3 is where the default starts. "x = " has size 4
    // and equals 1, which leaves no default and is refused; "x = 0" has size 5 and passes.
    if (equals == 0 || equals + 3 >= text.size()) {
      *why = "an optional operand needs a name and a default: \"" + std::string(text) + "\"";
      return false;
    }
    item->optional = 1;
    return true;
  }
  if (text.empty()) {
    *why = "an empty operand name";
    return false;
  }
  item->required = 1;
  return true;
}

// Splits at comma plus space and returns views into `form`. An empty form gives no items, but a
// trailing ", " gives an empty last item, which ParseItem rejects. A default must not contain ", "
// itself, as it would be cut in two.
std::vector<std::string_view> SplitForm(std::string_view form) {
  std::vector<std::string_view> out;
  if (form.empty()) return out;
  for (;;) {
    const size_t comma = form.find(", ");
    out.push_back(form.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    form.remove_prefix(comma + 2);
  }
}

// The name with its operands as a script writes them.
std::string Usage(const char* name, Shape shape, const char* form) {
  std::string operands;
  // Null is accepted because symbol rows have no form, and a row already reported as faulty still
  // passes through here.
  if (form != nullptr)
    for (std::string_view text : SplitForm(form)) {
      if (text == "<block>") continue;
      if (!operands.empty()) operands += ", ";
      operands += text;
    }
  const std::string_view n = name;
  if (shape == Shape::kSymbol) return std::string(n);
  // Comes before the other endings, so a sequence whose name ends in "(" is closed by ")" and gets
  // no ";". The bracket is closed even when there are no operands.
  if (!n.empty() && n.back() == '(') return std::string(n) + operands + ")";
  if (operands.empty()) return std::string(n);
  return std::string(n) + " " + operands + (shape == Shape::kSequence ? ";" : "");
}

// The compiler states of the row's context mask, as a reader knows them.
std::string Where(uint32_t mask) {
  // Collects the places in a fixed order, so a mask of 0x1001 reads "statement, operand". Bits not
  // tested below leave no trace in the text.
  std::string out;
  auto add = [&out](const char* what) {
    if (!out.empty()) out += ", ";
    out += what;
  };
  if (mask & 0x1) add("statement");
  if (mask & 0x1000) add("operand");
  if (mask & 0x100) add("after an operand");
  // Two bits share this label, and the next one does too; either bit is enough, and both together
  // still add it once.
  if (mask & 0x110000) add("message text");
  if (mask & 0x11000000) add("sequence operands");
  return out.empty() ? "-" : out;
}

std::string Operands(const emaki::CommandSettings& s) {
  char text[48];
  // Tested first because kOpenList is a marker and not a count to print. Otherwise a minimum of 2
  // and a maximum of 4 with one extra operand gives "2-4 (+1 left)".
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
std::string Cell(const std::string& name) {
  std::string out = "`";
  for (const char* p = name.c_str(); *p != '\0'; ++p) {
    // A bare pipe would end the table cell even inside a code span.
    if (*p == '|') out += '\\';
    out += *p;
  }
  return out + "`";
}

}  // namespace

// Returns the first fault found in the row's form, or an empty string when it fits. "x, y = 0"
// sums to 1 required and 1 optional, so it fits a row with minimum 1 and maximum 2.
std::string OperandFormError(int row, const emaki::CommandSettings& s, const char* form) {
  const std::string where = "row " + std::to_string(row) + " (" + emaki::CommandRow(row).name + "): ";
  if (form == nullptr) return where + "no operand names";
  int required = 0;
  int optional = 0;
  bool open = false;
  std::string why;
  for (std::string_view text : SplitForm(form)) {
    Item item;
    if (!ParseItem(text, &item, &why)) return where + why;
    // `open` still describes the items before this one, so anything after an open list is refused,
    // a second open list included.
    if (open) return where + "an open list must be the last operand";
    // Operands can only be left out from the end. A range counts as both kinds: "1-2 a, b" fails
    // because `a` has already added an optional operand when `b` requires one.
    if (item.required > 0 && optional > 0) return where + "a required operand after an optional one";
    required += item.required;
    optional += item.optional;
    open = item.open;
  }
  const bool tableOpen = s.maxOperands == emaki::kOpenList;
  if (required != s.minOperands)
    return where + std::to_string(required) + " required operands named, the compiler requires " +
           std::to_string(s.minOperands);
  if (open != tableOpen) return where + (tableOpen ? "the operands are an open list" : "the operands are no open list");
  // An open list has no maximum to compare with, so there only the minimum and the openness are
  // checked.
  if (!tableOpen && required + optional != s.maxOperands)
    return where + std::to_string(required + optional) + " operands named, the compiler accepts " +
           std::to_string(s.maxOperands);
  return {};
}

// Builds the whole page in `out` and gathers faults on the way, so one run reports every faulty
// row. On success only `page` is written, on failure only `error`.
bool CommandReference(std::string* page, std::string* error) {
  std::string out =
      "# Command reference\n\n"
      "Every name of the script language, in the order of the command table (the row is the number\n"
      "compiled scripts carry). Written by `qbsc --reference` from the table itself and its operand names;\n"
      "the test `command_reference` fails when this page and the table differ or a row lacks its operand\n"
      "names (`scripts/update-command-reference` writes it again). The guide to writing games is\n"
      "`docs/scripting.md`.\n\n"
      "Name: the name with its operands in the order a script writes them. A plain name is an integer\n"
      "expression; a name in quotes (`\"label\"`, `\"file\"`) is a text: a string in quotes, or a number naming\n"
      "the register that holds the text. `name = default`: an optional operand and the value it has when\n"
      "left out (`current`: the field keeps its value); optional operands follow the required ones, and\n"
      "only the last ones can be left out. `N name`: N operands of that kind; `A-B name`: A to B of them.\n"
      "`name...`: an open list, whose meaning depends on the operands before it (the operation `op` of the\n"
      "control commands). `unused`: read and ignored, or a command without effect here. The block commands\n"
      "(`If2` to `Break`) show only what a script writes; the compiler adds the block number before it,\n"
      "which the counts include. Punctuation and operators show their symbol alone.\n\n"
      "Operands: the counts the compiler accepts (`n+`: an open list). Where: the places the compiler\n"
      "recognises the name.\n";
  std::string faults;
  for (const Section& section : kSections) {
    out += "\n## " + std::string(section.title) + "\n\n" + section.intro + "\n\n";
    out += "| Row | Name | Operands | Where | What it does |\n|---|---|---|---|---|\n";
    for (int row = section.first; row <= section.last; ++row) {
      const emaki::CommandRecord& r = emaki::CommandRow(row);
      // The operand names and the summaries are arrays parallel to the command table, indexed by
      // the same row number; they have to grow and shift together with it.
      const char* form = kCommandOperands[row];
      if (section.shape == Shape::kSymbol) {
        if (form != nullptr) faults += "row " + std::to_string(row) + ": operators take no operand names\n";
      } else if (const std::string fault = OperandFormError(row, r.s, form); !fault.empty()) {
        faults += fault + "\n";
      }
      // Only the name goes through Cell. The summary is inserted as it stands, so a pipe in it
      // must already be escaped.
      out += "| " + std::to_string(row) + " | " + Cell(Usage(r.name, section.shape, form)) + " | " + Operands(r.s) +
             " | " + Where(r.s.contextMask) + " | " + kCommandSummaries[row];
      // A negative precedence means the row has none to show; 0 is a real value and is printed.
      if (r.s.precedence >= 0) out += " Precedence " + std::to_string(r.s.precedence) + ".";
      out += " |\n";
    }
  }
  out +=
      "\n## Operations of the control commands\n\n"
      "The commands below do several things, chosen by an operation code `op`; these are the operations each has,\n"
      "with the operands that follow the operation. An operation a command does not have does nothing; with\n"
      "`EMAKI_LOG=data` it prints one line naming the command, the operation and the statement's file and line.\n";
  // Writes one table per command and adds to the same `out` and `faults` as the rows above, so an
  // unknown command here also stops the page.
  auto list = [&](const ControlOperations* commands, size_t count) {
    for (size_t c = 0; c < count; ++c) {
      const ControlOperations& command = commands[c];
      // The heading may hold more than the name; only the part before the first space is looked
      // up. Without a space, find returns npos and the whole text is the name.
      const std::string_view name =
          std::string_view(command.command).substr(0, std::string_view(command.command).find(' '));
      bool known = false;
      // Table records can have a null name, which must be skipped before the comparison.
      for (const emaki::CommandRecord& r : emaki::CommandTable()) known = known || (r.name && name == r.name);
      if (!known) faults += std::string(command.command) + ": no such command\n";
      out += "\n### " + std::string(command.command) + "\n\n`" + command.usage +
             "`\n\n| op | Operands | What it does |\n|---|---|---|\n";
      for (size_t i = 0; i < command.count; ++i) {
        const ControlOperation& row = command.rows[i];
        // Operations without operands hold an empty string, not null, since the first character is
        // read here.
        const std::string operands = *row.operands ? Cell(row.operands) : std::string("-");
        out += "| " + std::string(row.op) + " | " + operands + " | " + row.what + " |\n";
      }
    }
  };
  list(kControlOperations, kControlOperationsCount);
  out +=
      "\n## Operations of other commands\n\n"
      "These commands also do several things, chosen by their first operand. An operation one of them does not\n"
      "have does nothing, and says nothing, also with `EMAKI_LOG=data`.\n";
  list(kSilentOperations, kSilentOperationsCount);
  // A single fault withholds the page, so a caller never receives one with wrong rows in it.
  if (!faults.empty()) {
    *error = faults;
    return false;
  }
  *page = out;
  return true;
}

}  // namespace qbsc
