/*
 * Keeps one table of registered files in g_registry and looks entries up by id word, by value test
 * or by path. An entry is in use exactly while its id word is not 0, and the count moves in step
 * with that. Registration takes the lowest free slot, so after a slot is freed table order may
 * differ from registration order. The script handlers fetch their operands, most ask the replay
 * gate, and then hand the work to the same public functions the engine can call.
 */
#include "services/file_registry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "seams/fault_switch.h"

namespace emaki {

namespace {

struct RegistryState {
  // Entries do not move: freeing one leaves a hole, so an index names the same file until that
  // file is freed.
  std::array<FileRegistryEntry, kFileRegistrySize> entries;
  int count = 0;
  // Names already said to be too long: the line comes once a name.
  std::vector<std::string> cutNamesSaid;
};

RegistryState g_registry;

// A limit that falls inside a two-byte character drops the whole character: 30 single bytes
// followed by such a character come to 30 bytes for a limit of 31.
std::string CutTo(std::string_view text, size_t bytes) {
  return std::string(text.substr(0, platform::Cp932CutLength(text, bytes)));
}

// A full table gives -1, which callers must test before they index with it.
int FirstFreeEntry() {
  for (int i = 0; i < kFileRegistrySize; ++i)
    if (g_registry.entries[static_cast<size_t>(i)].idWord == 0) return i;
  return -1;
}

// Where the last component of a Shift-JIS name starts, and its last dot
// (npos for none); a trail byte of 0x5C is no separator.
struct NameSplit {
  size_t fileStart = 0;
  size_t dot = std::string_view::npos;
};

NameSplit SplitName(std::string_view name) {
  NameSplit split;
  for (size_t i = 0; i < name.size(); ++i) {
    if (platform::IsCp932LeadByte(static_cast<uint8_t>(name[i]))) {
      ++i;
    } else if (name[i] == '\\' || name[i] == '/') {
      split.fileStart = i + 1;
      // A dot seen so far belonged to a folder: in "ch.01\sub" the dot at 2 is forgotten here, so
      // Stem returns the name whole.
      split.dot = std::string_view::npos;
    } else if (name[i] == '.') {
      // The last dot wins, so "a.b.png" has the stem "a.b".
      split.dot = i;
    }
  }
  return split;
}

// The name without the extension of its last component.
std::string_view Stem(std::string_view name) { return name.substr(0, SplitName(name).dot); }

// Where each of the name's components starts, the whole name first.
std::vector<size_t> ComponentStarts(std::string_view name) {
  // "Graph\chapter01\sub" gives 0, 6 and 16. The starts rise, which RegisteredFileIdOf needs to
  // try the longest tail first. A separator at the very end starts no component.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < name.size(); ++i) {
    if (platform::IsCp932LeadByte(static_cast<uint8_t>(name[i]))) {
      ++i;
    } else if ((name[i] == '\\' || name[i] == '/') && i + 1 < name.size()) {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

char FoldedForName(char c) {
  // Only the ASCII letters fold, so the result does not depend on the locale.
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c == '/' ? '\\' : c;
}

// Without regard to letter case or to which separator a folder ends with.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldedForName(a[i]) != FoldedForName(b[i])) return false;
  return true;
}

void SayNameCut(std::string_view name, std::string_view kept) {
  std::vector<std::string>& said = g_registry.cutNamesSaid;
  // Names are kept whole and compared byte for byte, so two long names that are cut to the same 31
  // bytes are each told once.
  if (std::find(said.begin(), said.end(), name) != said.end()) return;
  said.emplace_back(name);
  const std::string why = "longer than the " + std::to_string(kRegistryNameBytes) +
                          " bytes a registered name keeps, kept as " + ShownGamePath(kept, false) +
                          ": a save does not bring back a file loaded by the whole name";
  platform::LogError("%s", FileLine(FileLineAsker(), ShownGamePath(name, false), why).c_str());
}

// ---- script commands ----

// Operands are fetched with the first free entry's own values and texts as
// presets, so missing ones keep what the entry held.
void IFileSet(OperandCursor* cursor) {
  const int32_t id = FetchIntOr(cursor, 0);
  const std::string name = FetchText(cursor, kNameBufferSize);
  // Looked up here only for the presets. RegisterFile searches again and lands on the same entry,
  // as nothing is registered in between.
  const int free = FirstFreeEntry();
  const FileRegistryEntry blank;
  // With a full table the presets come from a blank entry; the operands are still fetched, and
  // RegisterFile then refuses.
  const FileRegistryEntry& entry = free >= 0 ? g_registry.entries[static_cast<size_t>(free)] : blank;
  RegistryValues values = entry.values;
  for (int32_t& v : values) v = FetchIntOr(cursor, v);
  std::array<std::string, kRegistryTextCount> texts;
  for (int t = 0; t < kRegistryTextCount; ++t)
    texts[static_cast<size_t>(t)] = FetchText(cursor, kTextBufferSize, entry.texts[static_cast<size_t>(t)]);
  if (free >= 0 && name.size() > kRegistryNameBytes) SayNameCut(name, CutTo(name, kRegistryNameBytes));
  RegisterFile(id, name, values, texts);
}

// The mask and the eight reference values; missing ones are 0.
void FetchValueTest(OperandCursor* cursor, uint32_t* mask, RegistryValues* r) {
  *mask = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  for (int32_t& v : *r) v = FetchIntOr(cursor, 0);
}

void IFileNum(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  uint32_t mask = 0;
  RegistryValues r{};
  FetchValueTest(cursor, &mask, &r);
  if (ReplayGateClosed() || !IsRegisterNumber(reg)) return;
  SetRegister(reg, CountMatchingFiles(mask, r));
}

void IFileVal(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  // Left out, n picks the first entry that passes.
  const int32_t n = FetchIntOr(cursor, 0);
  uint32_t mask = 0;
  RegistryValues r{};
  FetchValueTest(cursor, &mask, &r);
  if (ReplayGateClosed() || !IsRegisterNumber(reg)) return;
  const int e = FindMatchingFile(mask, r, n);
  // Without an n-th match the registers stay as they were; they are not zeroed.
  if (e < 0) return;
  const FileRegistryEntry& entry = g_registry.entries[static_cast<size_t>(e)];
  // Values that would run past the last register are dropped: starting two below kRegisterCount,
  // only values 0 and 1 are stored.
  for (int k = 0; k < kRegistryValueCount && reg + k < kRegisterCount; ++k)
    SetRegister(reg + k, entry.values[static_cast<size_t>(k)]);
}

void IFileStr(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t n = FetchIntOr(cursor, 0);
  const int32_t t = FetchIntOr(cursor, -1);
  uint32_t mask = 0;
  RegistryValues r{};
  FetchValueTest(cursor, &mask, &r);
  if (ReplayGateClosed() || t < 0 || t >= kRegistryTextCount || !IsRegisterNumber(reg)) return;
  const int e = FindMatchingFile(mask, r, n);
  if (e < 0) return;
  const std::string& text = g_registry.entries[static_cast<size_t>(e)].texts[static_cast<size_t>(t)];
  // Four bytes go to a register, with room for the closing zero: 3 bytes take one register, 4 take
  // two, and an empty text takes one.
  const int32_t registers = static_cast<int32_t>((text.size() + 4) / 4);
  if (reg + registers >= kRegisterCount) return;
  StoreRegisterText(reg, registers, text);
}

void IFileReset(OperandCursor* cursor) {
  // The operand is the id word, not the id: a file registered with id 4 is freed by 5. Left out it
  // is 0, which frees nothing.
  const int32_t idWord = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  UnregisterFiles(idWord);
}

}  // namespace

// The pointer goes into the table itself, so a later registration or release shows through it.
const FileRegistryEntry* RegistryEntry(int index) {
  if (index < 0 || index >= kFileRegistrySize) return nullptr;
  return &g_registry.entries[static_cast<size_t>(index)];
}

int FileRegistryCount() { return g_registry.count; }

int RegisterFile(int32_t id, std::string_view name, std::span<const int32_t> values,
                 std::span<const std::string> texts) {
  // Wrapping like the 32-bit word it is.
  const int32_t idWord = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
  const int free = FirstFreeEntry();
  // Both refusals return the unchanged count, so a caller notices them only by comparing with the
  // count before.
  if (free < 0 || idWord == 0) return g_registry.count;
  FileRegistryEntry& entry = g_registry.entries[static_cast<size_t>(free)];
  entry.name = CutTo(name, kRegistryNameBytes);
  entry.idWord = idWord;
  // Bounded by both sizes: a shorter span leaves the old values after its end, and a longer one is
  // ignored past the eighth value.
  for (size_t k = 0; k < values.size() && k < entry.values.size(); ++k) entry.values[k] = values[k];
  for (size_t t = 0; t < texts.size() && t < entry.texts.size(); ++t)
    entry.texts[t] = CutTo(texts[t], kRegistryTextBytes);
  return ++g_registry.count;
}

void UnregisterFiles(int32_t idWord) {
  for (FileRegistryEntry& entry : g_registry.entries) {
    // Free entries are passed over first; otherwise -1 would lower the count for entries that are
    // already free.
    if (entry.idWord == 0 || (idWord != -1 && entry.idWord != idWord)) continue;
    // Only the name and the id word: a later registration keeps the rest.
    entry.name.clear();
    entry.idWord = 0;
    --g_registry.count;
  }
}

// The text belongs to the entry, so a caller must copy it to keep it beyond the entry's release or
// reuse.
const char* FindRegisteredFileName(int32_t idWord) {
  // Free entries hold 0 and would match, giving an empty name instead of nullptr.
  if (idWord == 0) return nullptr;
  for (const FileRegistryEntry& entry : g_registry.entries)
    if (entry.idWord == idWord) return entry.name.c_str();
  return nullptr;
}

bool PassesValueTest(const FileRegistryEntry& entry, uint32_t mask, const RegistryValues& r) {
  if (entry.idWord == 0) return false;
  // Every set bit must hold. With mask 0x00010002, value 0 must be at least r[0] and value 1 must
  // equal r[1]: values 5 and 3 pass against 4 and 3, while 3 and 3 fail at value 0.
  for (int k = 0; k < kRegistryValueCount; ++k) {
    const int32_t v = entry.values[static_cast<size_t>(k)];
    const int32_t ref = r[static_cast<size_t>(k)];
    if ((mask >> k & 1u) && v != ref) return false;
    if ((mask >> (8 + k) & 1u) && v == ref) return false;
    if ((mask >> (16 + k) & 1u) && v < ref) return false;
    if ((mask >> (24 + k) & 1u) && (v & ref) == 0) return false;
  }
  return true;
}

int CountMatchingFiles(uint32_t mask, const RegistryValues& r) {
  return static_cast<int>(std::count_if(g_registry.entries.begin(), g_registry.entries.end(),
                                        [&](const FileRegistryEntry& e) { return PassesValueTest(e, mask, r); }));
}

int FindMatchingFile(uint32_t mask, const RegistryValues& r, int n) {
  if (n < 0) return -1;
  for (int i = 0; i < kFileRegistrySize; ++i) {
    if (!PassesValueTest(g_registry.entries[static_cast<size_t>(i)], mask, r)) continue;
    // n counts down over the passing entries: for n = 1 the first one lowers it to 0 and the
    // second is returned.
    if (n-- == 0) return i;
  }
  return -1;
}

int32_t RegisteredFileIdOf(std::string_view resolvedName) {
  const std::string_view whole = Stem(resolvedName);
  // A name that ends in a separator, or whose last component is only an extension, has no file
  // name left to match.
  if (whole.substr(SplitName(whole).fileStart).empty()) return 0;
  std::vector<size_t> starts = ComponentStarts(whole);
  // With this fault switched on only the last start remains, so folders play no part in the match.
  if (platform::FaultIs(platform::Fault::kRegistryIgnoresFolder)) starts.erase(starts.begin(), starts.end() - 1);
  // The entry that names the most of the path: a registered "chapter01\sub"
  // is the picture LoadPic finds as Graph\chapter01\sub.png, whatever bare
  // "sub" was registered before it.
  int32_t found = 0;
  // The end of the name lies past every start, so the first match is accepted wherever it begins.
  size_t foundStart = whole.size();
  for (const FileRegistryEntry& entry : g_registry.entries) {
    if (entry.idWord == 0) continue;
    const std::string_view stem = Stem(entry.name);
    for (const size_t start : starts) {
      // The starts rise, so from here on this entry cannot name more of the path than the one
      // found; on a tie the earlier entry stays.
      if (start >= foundStart) break;
      if (!SameName(stem, whole.substr(start))) continue;
      // With the starts 0, 6 and 16, a registered "sub" matches at 16 and a later "chapter01\sub"
      // replaces it at 6.
      found = entry.idWord;
      foundStart = start;
      break;
    }
    // The whole path has matched, and no later entry can name more.
    if (foundStart == 0) break;
  }
  return found;
}

void ResetFileRegistry() {
  // Values and texts go too, unlike in UnregisterFiles, so later registrations inherit nothing.
  for (FileRegistryEntry& entry : g_registry.entries) entry = FileRegistryEntry{};
  g_registry.count = 0;
  g_registry.cutNamesSaid.clear();
}

void BindFileRegistryCommands() {
  BindRunHandler("IFileSet", IFileSet);
  BindRunHandler("IFileNum", IFileNum);
  BindRunHandler("IFileVal", IFileVal);
  BindRunHandler("IFileStr", IFileStr);
  BindRunHandler("IFileReset", IFileReset);
}

}  // namespace emaki
