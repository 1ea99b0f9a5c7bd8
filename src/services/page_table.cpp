#include "services/page_table.h"

#include <string>

#include "files/file_access.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "platform/zero_pages.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/script_slots.h"
#include "services/file_registry.h"
#include "services/run_modes.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki {

namespace {

constexpr size_t kPageInfoIdsAt = 8;
constexpr size_t kPageArrayBytes = kPageCount * sizeof(int32_t);

PageTableArrays g_pages;
int32_t g_previousReadState = 0;

bool IsPage(int32_t page) { return page >= 0 && page < kPageCount; }

// In place (the arrays are too big for a temporary on the stack), writing
// only pages that hold something: a table never filled stays off the
// resident memory.
void ClearPages() { platform::ZeroTouchedPages(g_pages); }

void TakeArray(const uint8_t* from, std::array<int32_t, kPageCount>& to) {
  for (size_t i = 0; i < to.size(); ++i) to[i] = static_cast<int32_t>(GetLe32(from + 4 * i));
}

// The arrays from PageInfo when it is there with its exact size. A missing
// file is the usual case and shows no box; a file found but unreadable gets
// the file layer's box.
bool ReadPageInfo() {
  std::string path;
  uint32_t where = 0;
  if (!ResolveResourcePath(&path, kNameBufferSize, &where, "PageInfo", "ScrBin", kSearchAll)) return false;
  const std::optional<FileBuffer> file = ReadGameFile(path, true, true, true);
  if (!file || file->size() != kPageInfoFileSize) return false;
  const uint8_t* ids = file->data() + kPageInfoIdsAt;
  TakeArray(ids, g_pages.fileIds);
  TakeArray(ids + kPageArrayBytes, g_pages.codeOffsets);
  TakeArray(ids + 2 * kPageArrayBytes, g_pages.flags);
  return true;
}

bool IsImmediateInt(const Instruction& v) { return v.IsValue() && v.index == kTagInt; }

bool HasExtensionQbs(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && EqualsNoCase(std::string_view(name).substr(dot + 1), "qbs");
}

// Every IPageStart with immediate numbers for its operands; a page number
// outside the table or an operand worked out at run time is left out, as
// the table could not say where such a page is.
void ScanCode(std::span<const Instruction> code, int32_t idWord) {
  const int row = CodeToIndex(kCodeIPageStart);
  for (size_t i = 0; i < code.size(); ++i) {
    if (!code[i].IsCommand() || code[i].index != row) continue;
    const size_t operands = code[i].count == 2 ? 2 : 1;
    if (i < operands) continue;
    const size_t start = i - operands;
    const Instruction& number = code[start];
    if (!IsImmediateInt(number) || (operands == 2 && !IsImmediateInt(code[i - 1]))) continue;
    if (!IsPage(number.value)) continue;
    const auto page = static_cast<size_t>(number.value);
    g_pages.fileIds[page] = idWord;
    g_pages.codeOffsets[page] = static_cast<int32_t>(start * kInstructionFileSize);
    g_pages.flags[page] = operands == 2 ? code[i - 1].value : 0;
  }
}

// A shipped game may carry its scripts only compiled (in KZ7V_Sys.fpk, with
// no Script folder): a registered source name then counts through its
// compiled file, else such a game would have no pages at all.
bool ScriptIsThere(const std::string& name) {
  std::string path;
  uint32_t where = 0;
  return ResolveResourcePath(&path, kNameBufferSize, &where, name, "Script", kSearchAll) ||
         ResolveCompiledScript(name, &path, &where);
}

void ScanRegisteredScript(const FileRegistryEntry& entry) {
  if (entry.idWord == 0 || !HasExtensionQbs(entry.name) || !ScriptIsThere(entry.name)) return;
  const bool wasLoaded = FindScriptSlot(-1, entry.name) != 0;
  const int slot = LoadScript(-1, entry.name);
  if (slot == 0) return;
  if (const ScriptSlot* loaded = GetScriptSlot(slot)) ScanCode(loaded->script.code, entry.idWord);
  if (!wasLoaded) FreeScriptSlot(slot);
}

// ---- script commands ----

void IPageInit(OperandCursor*) {
  if (ReplayGateClosed()) return;
  BuildPageTable();
}

void IPageReset(OperandCursor*) {
  if (ReplayGateClosed()) return;
  ResetPageState();
}

}  // namespace

const PageTableArrays& PageTable() { return g_pages; }

int BuildPageTable() {
  if (ReadPageInfo()) return 1;
  ClearPages();
  // Later scripts in registry order overwrite the pages of earlier ones.
  for (int i = 0; i < kFileRegistrySize; ++i) ScanRegisteredScript(*RegistryEntry(i));
  return 1;
}

int32_t PageFileId(int32_t page) { return IsPage(page) ? g_pages.fileIds[static_cast<size_t>(page)] : 0; }
int32_t PageCodeOffset(int32_t page) { return IsPage(page) ? g_pages.codeOffsets[static_cast<size_t>(page)] : 0; }
int32_t PageFlags(int32_t page) { return IsPage(page) ? g_pages.flags[static_cast<size_t>(page)] : 0; }

const Instruction* PageCodePointer(std::span<const Instruction> code, int32_t page, int32_t* outFlags) {
  if (outFlags) *outFlags = PageFlags(page);
  if (!IsPage(page)) return nullptr;
  const int32_t offset = PageCodeOffset(page);
  if (offset < 0 || offset % static_cast<int32_t>(kInstructionFileSize) != 0) return nullptr;
  const auto index = static_cast<size_t>(offset) / kInstructionFileSize;
  return index < code.size() ? code.data() + index : nullptr;
}

int32_t& PreviousReadState() { return g_previousReadState; }

void ResetPageState() {
  MessagePageWords& words = MessagePage();
  // The text offset pair is the first of the two message offset pairs.
  words.messageOffsets[0] = 0;
  words.messageOffsets[1] = 0;
  LastVoice().recorded = 0;
  words.pageReadState = 0;
  g_previousReadState = 1;
  words.pageStartFlags = 1;
  EndSkipAndAuto();
}

void ResetPageTable() {
  ClearPages();
  g_previousReadState = 0;
}

void BindPageTableCommands() {
  BindRunHandler("IPageInit", IPageInit);
  BindRunHandler("IPageReset", IPageReset);
}

}  // namespace emaki
