#include "script/statement_place.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "script/interpreter.h"

namespace emaki {

void ReportUnknownOperation(const char* command, int32_t op) {
  if (!platform::DebugLogEnabled(platform::kLogData)) return;
  std::string place = RunningStatementPlace();
  if (place.empty()) place = "no script";
  platform::DebugLog(platform::kLogData, "%s has no operation %d (%s)", command, static_cast<int>(op), place.c_str());
}

namespace {

constexpr uint64_t kHashStart = 14695981039346656037ull;
constexpr uint64_t kHashPrime = 1099511628211ull;
// How far past a mark's own items the search looks on each side, so that
// statements added between them are passed over.
constexpr size_t kPlaceSlack = 64;
constexpr int kShapeWeight = 1;
constexpr int kWholeWeight = 3;

void MixByte(uint64_t& h, uint8_t b) {
  h ^= b;
  h *= kHashPrime;
}

void MixWord(uint64_t& h, uint32_t w) {
  for (int k = 0; k < 4; ++k) MixByte(h, static_cast<uint8_t>(w >> (8 * k)));
}

uint64_t TextHash(std::string_view text) {
  uint64_t h = kHashStart;
  for (char c : text) MixByte(h, static_cast<uint8_t>(c));
  return h;
}

const PlaceItem kBeginItem{TextHash("begin of code"), TextHash("begin of code")};
const PlaceItem kEndItem{TextHash("end of code"), TextHash("end of code")};
const uint64_t kLabelShape = TextHash("label");

// A label by its name as lookups see it: up to the first byte that cannot be
// in an identifier, letters in either case alike.
uint64_t LabelNameHash(const char* name) {
  if (!name) return TextHash("");
  const std::string_view text(name);
  const size_t length = IdentifierLength(text);
  uint64_t h = kHashStart;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    MixByte(h, static_cast<uint8_t>(c));
  }
  return h;
}

// One command with its values: the register numbers are its shape, the
// constants (numbers and texts) its texts. Where the source line lies is
// neither: a comment above moves it.
void MixInstruction(uint64_t& shape, uint64_t& texts, const Instruction& in) {
  MixWord(shape, static_cast<uint32_t>(in.flags & ~kInstrSourceLine) | static_cast<uint32_t>(in.count) << 8 |
                     static_cast<uint32_t>(static_cast<uint16_t>(in.index)) << 16);
  if (in.flags & kInstrSourceLine) return;
  if (in.IsCommand() || IsRunTimeValue(in)) {
    MixWord(shape, static_cast<uint32_t>(in.value));
  } else if (in.flags & kInstrPoolText) {
    for (const char* c = in.text; c && *c; ++c) MixByte(texts, static_cast<uint8_t>(*c));
    MixByte(texts, 0);
  } else {
    MixWord(texts, static_cast<uint32_t>(in.value));
  }
}

struct Item {
  PlaceItem hashes;
  int32_t start = 0;  // instruction indices
  int32_t end = 0;
  bool unit = false;  // a command with its values, or the end
};

std::vector<Item> Items(const CompiledScript& script) {
  const std::vector<Instruction>& code = script.code;
  const auto n = static_cast<int32_t>(code.size());
  std::vector<const ScriptLabel*> labels;
  for (const ScriptLabel& l : script.labels)
    if (l.code >= 0 && l.code <= n) labels.push_back(&l);
  std::stable_sort(labels.begin(), labels.end(),
                   [](const ScriptLabel* a, const ScriptLabel* b) { return a->code < b->code; });
  std::vector<Item> items;
  items.reserve(code.size() + labels.size() + 2);
  items.push_back({kBeginItem, 0, 0, false});
  size_t nextLabel = 0;
  const auto labelsUpTo = [&](int32_t at) {
    for (; nextLabel < labels.size() && labels[nextLabel]->code <= at; ++nextLabel)
      items.push_back({{kLabelShape, LabelNameHash(labels[nextLabel]->name)},
                       labels[nextLabel]->code,
                       labels[nextLabel]->code,
                       false});
  };
  int32_t start = 0;
  uint64_t shape = kHashStart;
  uint64_t texts = kHashStart;
  for (int32_t k = 0; k < n; ++k) {
    if (k == start) labelsUpTo(start);
    MixInstruction(shape, texts, code[static_cast<size_t>(k)]);
    if (!code[static_cast<size_t>(k)].IsCommand()) continue;
    items.push_back({{shape, texts}, start, k + 1, true});
    start = k + 1;
    shape = texts = kHashStart;
  }
  if (start < n) items.push_back({{shape, texts}, start, n, true});
  labelsUpTo(INT32_MAX);
  items.push_back({kEndItem, n, n, true});
  return items;
}

// The item standing for a place at instruction `at`; -1 for none.
int ItemOf(const std::vector<Item>& items, int32_t at, PlaceSide side) {
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    if (!item.unit) continue;
    if (side == PlaceSide::kStatement ? item.start == at : item.end == at && item.start < item.end)
      return static_cast<int>(k);
  }
  return -1;
}

// The name hash of the nearest label before each item (0: none).
std::vector<uint64_t> LabelsBefore(const std::vector<Item>& items) {
  std::vector<uint64_t> out(items.size(), 0);
  uint64_t label = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    out[k] = label;
    if (items[k].hashes.shape == kLabelShape) label = items[k].hashes.texts;
  }
  return out;
}

int Weight(const PlaceItem& saved, const PlaceItem& now) {
  if (saved.shape != now.shape) return 0;
  return saved.texts == now.texts ? kWholeWeight : kShapeWeight;
}

// The heaviest common subsequence of the saved items and the items from
// `from` on in steps of `step` (nearest first both): statements added on
// either side cost nothing, so it holds what an edit left of the mark.
int Common(const std::vector<PlaceItem>& saved, const std::vector<Item>& items, int from, int step) {
  const size_t reach = saved.size() + kPlaceSlack;
  std::vector<int> row(saved.size() + 1, 0);
  std::vector<int> next(saved.size() + 1, 0);
  int at = from;
  for (size_t i = 0; i < reach && at >= 0 && at < static_cast<int>(items.size()); ++i, at += step) {
    const PlaceItem& now = items[static_cast<size_t>(at)].hashes;
    for (size_t j = 1; j <= saved.size(); ++j) {
      const int w = Weight(saved[j - 1], now);
      next[j] = std::max({row[j], next[j - 1], w > 0 ? row[j - 1] + w : 0});
    }
    std::swap(row, next);
  }
  return row[saved.size()];
}

}  // namespace

std::optional<PlaceMark> MarkPlace(const CompiledScript& script, int32_t offset, PlaceSide side) {
  if (offset < 0 || offset % static_cast<int32_t>(kInstructionFileSize) != 0) return std::nullopt;
  const std::vector<Item> items = Items(script);
  const int k = ItemOf(items, offset / static_cast<int32_t>(kInstructionFileSize), side);
  if (k < 0) return std::nullopt;
  PlaceMark mark;
  mark.side = side;
  mark.statement = items[static_cast<size_t>(k)].hashes;
  mark.label = LabelsBefore(items)[static_cast<size_t>(k)];
  for (int i = k - 1; i >= 0 && mark.before.size() < kPlaceContext; --i)
    mark.before.push_back(items[static_cast<size_t>(i)].hashes);
  for (size_t i = static_cast<size_t>(k) + 1; i < items.size() && mark.after.size() < kPlaceContext; ++i)
    mark.after.push_back(items[i].hashes);
  return mark;
}

std::optional<int32_t> FindMarkedPlace(const CompiledScript& script, const PlaceMark& mark) {
  const std::vector<Item> items = Items(script);
  const std::vector<uint64_t> labels = LabelsBefore(items);
  const int sides = kWholeWeight * static_cast<int>(mark.before.size() + mark.after.size());
  const int labelWeight = mark.label != 0 ? kWholeWeight : 0;
  const int most = kWholeWeight + sides + labelWeight;
  int best = -1;
  int bestItem = -1;
  int alike = 0;
  // The candidates whose own statement is whole first: they set the score
  // the others must reach to matter.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < items.size(); ++k) {
      const Item& item = items[k];
      if (!item.unit || item.hashes.shape != mark.statement.shape) continue;
      if (mark.side == PlaceSide::kAfterStatement && item.start == item.end) continue;
      const bool whole = item.hashes.texts == mark.statement.texts;
      if (whole != (pass == 0)) continue;
      int score = Weight(mark.statement, item.hashes) + (labelWeight != 0 && labels[k] == mark.label ? labelWeight : 0);
      if (score + sides < best) continue;
      score += Common(mark.before, items, static_cast<int>(k) - 1, -1);
      score += Common(mark.after, items, static_cast<int>(k) + 1, 1);
      if (score > best) {
        best = score;
        bestItem = static_cast<int>(k);
        alike = 1;
      } else if (score == best) {
        ++alike;
      }
    }
  }
  // Two places alike are no place for certain; nor is one that kept less
  // than three quarters of what was around it; nor a statement of the
  // mark's shape with other texts unless all around it is as it was (else
  // the statement itself may be gone, and this its neighbour).
  if (bestItem < 0 || alike != 1 || 4 * best < 3 * most) return std::nullopt;
  const Item& found = items[static_cast<size_t>(bestItem)];
  if (found.hashes.texts != mark.statement.texts && best != most - (kWholeWeight - kShapeWeight)) return std::nullopt;
  const int32_t at = mark.side == PlaceSide::kStatement ? found.start : found.end;
  return at * static_cast<int32_t>(kInstructionFileSize);
}

std::optional<int32_t> FindMarkedLabel(const CompiledScript& script, const PlaceMark& mark) {
  if (mark.label == 0) return std::nullopt;
  std::optional<int32_t> found;
  for (const ScriptLabel& l : script.labels) {
    if (LabelNameHash(l.name) != mark.label || l.code < 0 || l.code > static_cast<int32_t>(script.code.size()))
      continue;
    if (found) return std::nullopt;
    found = l.code * static_cast<int32_t>(kInstructionFileSize);
  }
  return found;
}

uint64_t CodeHash(const CompiledScript& script) {
  uint64_t shape = kHashStart;
  uint64_t texts = kHashStart;
  for (const Instruction& in : script.code) MixInstruction(shape, texts, in);
  for (const ScriptLabel& l : script.labels) {
    MixWord(shape, static_cast<uint32_t>(l.code));
    MixWord(shape, static_cast<uint32_t>(LabelNameHash(l.name)));
  }
  MixWord(shape, static_cast<uint32_t>(texts));
  MixWord(shape, static_cast<uint32_t>(texts >> 32));
  return shape == 0 ? 1 : shape;
}

}  // namespace emaki
