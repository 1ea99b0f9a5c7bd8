/*
 * Keeps the list of pages shown, with the choice taken at each, and replays a page by jumping to
 * its code. RecordPageInHistory appends pages; IHistGet selects an entry and hands its page and
 * flags to the script. IMsgDisp replays a page: it pushes a return frame, finds the script through
 * the page table and the file registry, and moves the running object to the page's start in replay
 * mode. The handlers that change the list do nothing while the replay gate is closed. Only entries
 * below count are live; anything above is left over.
 */
#include "services/history.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "files/built_in_box.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/handler_support.h"
#include "script/instruction.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"
#include "services/choice_marks.h"
#include "services/file_registry.h"
#include "services/page_table.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_colours.h"

namespace emaki {

namespace {

// Page flag: when a full history drops its oldest entry, pages with this flag directly after it go
// too.
constexpr int32_t kContinuationPage = 0x1;
// Page flag: when an earlier page is recorded again, the removal of what followed it ends with
// this entry.
constexpr int32_t kHistoryCut = 0x2;
// Page flag: RecordPageInHistory leaves the page out.
constexpr int32_t kNoHistoryEntry = 0x20000;
constexpr int32_t kNoPage = -1;
// The top four bits of an entry hold the page's kind; kHistoryPageMask picks out the page number.
constexpr int kPageKindShift = 28;
// In the flags word that scripts see, the kind sits in bits 12 to 15 instead.
constexpr int kReplayKindShift = 12;
constexpr uint32_t kReplayClearsKeyState = 0x04 | 0x08 | 0x40 | 0x80;

HistoryList g_history;
int32_t g_pageStatementOffset = 0;
// Pages whose replay has said why it shows nothing: a backlog replays the
// same page whenever the player scrolls past it.
std::unordered_set<int32_t> g_pagesSaidNotShown;
std::unordered_set<int32_t> g_pagesSaidLooping;
// Page numbers IPageStart was given by a value worked out at run time.
std::unordered_set<int32_t> g_pagesWorkedOut;
// The page whose replay started last, named when a replay ends in a loop.
int32_t g_replayedPage = -1;
// The object's call depth before IMsgDisp pushed its return frame; -1 when none is noted.
int32_t g_replayReturnDepth = -1;

bool IsPage(int32_t page) { return page >= 0 && page < kPageCount; }
int32_t PageOf(int32_t entry) { return entry & kHistoryPageMask; }
// Shifted unsigned, so that the sign bit does not spread: 0x90000005 gives 9, not -7.
int32_t KindOf(int32_t entry) { return static_cast<int32_t>(static_cast<uint32_t>(entry) >> kPageKindShift); }
int32_t EntryFlags(int position) { return PageFlags(PageOf(g_history.entries[static_cast<size_t>(position)])); }

// Entries [from, to) out, the later ones closing the gap.
void RemoveEntries(int from, int to) {
  auto& e = g_history.entries;
  auto& c = g_history.choices;
  // Both arrays move alike, because choice i belongs to entry i. Copying forwards suits the
  // overlap, as the target lies before the source.
  std::copy(e.begin() + to, e.begin() + g_history.count, e.begin() + from);
  std::copy(c.begin() + to, c.begin() + g_history.count, c.begin() + from);
  g_history.count -= to - from;
}

// Newest first: the latest entry of the page whose page lies in the file.
int FindLatestEntry(int32_t page, int32_t fileIdWord) {
  for (int n = g_history.count - 1; n >= 0; --n) {
    const int32_t entryPage = PageOf(g_history.entries[static_cast<size_t>(n)]);
    // The file is the one the page table names now; the entry itself stores none.
    if (entryPage == page && PageFileId(entryPage) == fileIdWord) return n;
  }
  return -1;
}

bool HasEntry(int32_t i) { return i >= 0 && i < g_history.count; }

std::string RunningSlotPath() {
  const ScriptSlot* slot = GetScriptSlot(ScriptRun().scriptSlot);
  // An empty slot gives an empty path, which RunningScriptFileIdWord answers with 0.
  return slot ? slot->path : std::string();
}

// The return point after the running statement onto the running object's stack.
bool PushReturnFrame() {
  CallStack& stack = CallStackOf(ScriptRun().objectIndex);
  // A full stack is left unchanged, so the caller has nothing to pop.
  if (stack.depth >= kCallStackDepth) return false;
  CallFrame& frame = stack.frames[static_cast<size_t>(stack.depth++)];
  const std::string path = RunningSlotPath();
  frame.scriptName.fill(0);
  // At most kCallFrameNameSize - 1 bytes go over the zeroed field, so the name ends in a zero and
  // a longer path is cut.
  std::memcpy(frame.scriptName.data(), path.data(), std::min(path.size(), size_t{kCallFrameNameSize - 1}));
  frame.returnOffset = ScriptRun().nextInstruction * static_cast<int32_t>(kInstructionFileSize);
  return true;
}

// ---- script commands ----

void IHistReset(OperandCursor*) {
  if (ReplayGateClosed()) return;
  // The arrays and the cursor keep their contents, but with a count of 0 HasEntry refuses every
  // index.
  g_history.count = 0;
}

void IHistCntGet(OperandCursor* cursor) {
  const int32_t r = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SetRegister(r, g_history.count);
}

// An index past the entries in use names nothing: cursor and registers stay.
void IHistGet(OperandCursor* cursor) {
  const int32_t i = FetchIntOr(cursor, -1);
  const int32_t pageRegister = FetchIntOr(cursor, -1);
  const int32_t flagsRegister = FetchIntOr(cursor, -1);
  if (ReplayGateClosed() || !HasEntry(i)) return;
  // From here on HistoryDisplayedChoice answers for this entry.
  g_history.displayCursor = i;
  g_history.replayStep = 0;
  const int32_t entry = g_history.entries[static_cast<size_t>(i)];
  SetRegister(pageRegister, PageOf(entry));
  // Kind 3 adds 0x3000 to the page's flags, so a script can hand the word to IMsgDisp and the
  // replay gets the same kind.
  SetRegister(flagsRegister, PageFlags(PageOf(entry)) | (KindOf(entry) << kReplayKindShift));
}

// The page table names no script for a page whose script was not
// registered by its source name when IPageInit scanned the scripts.
constexpr const char* kNotInRegisteredScript =
    "is in no registered script (register the script by its source name, IFileSet id, \"NAME.qbs\", before "
    "IPageInit)";

constexpr const char* kNumberWorkedOut =
    "cannot be replayed: its number is worked out at run time, and only a page whose IPageStart has its number "
    "written in the script can be";

// Why a replay shows nothing, for the game maker: once per page number,
// whatever EMAKI_LOG says.
void NoPageToReplay(int32_t page, const std::string& why) {
  // The page number alone is the key, so a second, different reason for the same page is not told.
  if (!g_pagesSaidNotShown.insert(page).second) return;
  std::string place = RunningStatementPlace();
  if (!place.empty()) place += ": ";
  platform::LogError("%sIMsgDisp: page %d %s", place.c_str(), static_cast<int>(page), why.c_str());
}

// A replay that shows nothing leaves the stack as it found it: a backlog
// may replay such a page any number of times.
void PopReturnFrame() {
  CallStack& stack = CallStackOf(ScriptRun().objectIndex);
  if (stack.depth > 0) --stack.depth;
}

// Not gated: a replayed page may replay another. A page outside the table
// is left alone before any frame is pushed.
void IMsgDisp(OperandCursor* cursor) {
  const int32_t page = FetchIntOr(cursor, kNoPage);
  const int32_t window = FetchIntOr(cursor, 0);
  const int32_t target = FetchIntOr(cursor, -1);
  int32_t flags = FetchIntOr(cursor, -1);
  if (!IsPage(page)) {
    platform::DebugLog(platform::kLogData, "IMsgDisp: page %d is outside the page table (0 to 25999)",
                       static_cast<int>(page));
    return;
  }
  // The frame must be pushed before the slot changes, because it records the running script and
  // its next instruction.
  if (!PushReturnFrame()) {
    ShowBuiltInBox("Call stack over.\n");
    StopScriptsForFault();
    return;
  }
  // The page table gives the file's id word and the registry turns it into a name; with no name
  // there is nothing to load.
  const char* name = FindRegisteredFileName(PageFileId(page));
  if (!name) {
    PopReturnFrame();
    return NoPageToReplay(page, g_pagesWorkedOut.count(page) ? kNumberWorkedOut : kNotInRegisteredScript);
  }
  const int slot = LoadScript(-1, name);
  // Slot 0 counts as a failed load.
  const ScriptSlot* loaded = slot ? GetScriptSlot(slot) : nullptr;
  if (!loaded) {
    PopReturnFrame();
    return NoPageToReplay(page, "is not shown: its script " + std::string(name) + " cannot be loaded");
  }
  const Instruction* start = PageCodePointer(loaded->script.code, page, nullptr);
  if (!start) {
    PopReturnFrame();
    return NoPageToReplay(page, "is not shown: its place lies outside " + std::string(name));
  }
  ScriptRunState& run = ScriptRun();
  // Every failure has returned by now, so the run state changes only for a page whose start was
  // found.
  run.scriptSlot = slot;
  StoreRunningScript(slot);
  run.scriptFile = std::string(name).substr(0, kScriptFileNameSize - 1);
  run.replayGatePasses = 0;
  g_replayedPage = page;
  // With two frames before the command the depth is now three, and two is noted.
  g_replayReturnDepth = CallStackOf(run.objectIndex).depth - 1;
  JumpTo(static_cast<int32_t>(start - loaded->script.code.data()));
  // With -1, or no operand, the page's own flags apply; any other word replaces them, so 0x3001
  // replays as kind 3.
  if (flags == -1) flags = PageFlags(page);
  MessagePage().replayPageKind = (flags >> kReplayKindShift) & 0xF;
  run.runModeFlags |= kRunModeReplay;
  run.replayObject = run.objectIndex;
  MessagePage().replayWindowObject = window;
  run.replayTargetPage = target;
  ActiveTextPalette() = IsReplayAtTarget() ? kPaletteReplayAtTarget : kPaletteReplay;
  MessageKeyTable().state &= ~kReplayClearsKeyState;
}

void IHistRewind(OperandCursor* cursor) {
  const int32_t page = FetchIntOr(cursor, kNoPage);
  if (ReplayGateClosed()) return;
  // Before a handler runs the jump target is its own statement's start.
  g_pageStatementOffset = ScriptRun().jumpTarget * static_cast<int32_t>(kInstructionFileSize);
  int32_t& current = MessagePage().currentPage;
  // Set before the checks below, so the page becomes current even when the history holds no entry
  // for it.
  current = page;
  const int32_t idWord = RunningScriptFileIdWord();
  if (idWord == 0 || current == kNoPage) return;
  const int j = FindLatestEntry(page, idWord);
  if (j < 0) return;
  // Entry j itself goes as well, along with everything newer, so the page can be recorded afresh.
  g_history.count = j;
  // Still readable, since only the count has dropped. The entry brings the kind bits along with
  // the page number.
  current = g_history.entries[static_cast<size_t>(j)];
}

void IHistChk(OperandCursor* cursor) {
  const int32_t r = FetchIntOr(cursor, -1);
  // A closed gate does not end this handler as it does others, because the state of the gate is
  // the answer.
  SetRegister(r, ReplayGateClosed() ? 1 : 0);
}

}  // namespace

HistoryList& History() { return g_history; }

int32_t& PageStatementOffset() { return g_pageStatementOffset; }

int32_t ScriptFileIdWord(std::string_view scriptName) {
  const size_t dot = scriptName.rfind('.');
  const bool bare = dot == std::string_view::npos;
  // The dot stays in the key: "day1.qbs" looks for "day1.", which fits day1 with any extension but
  // not day10.qbs.
  const std::string_view key = bare ? scriptName : scriptName.substr(0, dot + 1);
  for (int i = 0; i < kFileRegistrySize; ++i) {
    const FileRegistryEntry* entry = RegistryEntry(i);
    if (!entry || entry->idWord == 0 || entry->name.size() < key.size()) continue;
    const std::string_view name(entry->name);
    if (!EqualsNoCase(name.substr(0, key.size()), key)) continue;
    // A name without its extension is the whole of a registered name's
    // base: "day1" is day1.qbs, never day10.qbs.
    if (!bare || name.size() == key.size() || name[key.size()] == '.') return entry->idWord;
  }
  return 0;
}

int32_t RunningScriptFileIdWord() {
  const std::string path = RunningSlotPath();
  return path.empty() ? 0 : ScriptFileIdWord(path);
}

void AppendHistoryPage(int32_t currentPage, int32_t fileIdWord) {
  // PageOf strips the kind bits, so the page is found even if it was recorded under another kind.
  const int n = FindLatestEntry(PageOf(currentPage), fileIdWord);
  if (n >= 0) {
    int i = n;
    while (i < g_history.count && !(EntryFlags(i) & kHistoryCut)) ++i;
    // With entries A, B, C and D, where C has kHistoryCut, recording A again removes A to C and
    // leaves D, A. Without a cut everything from A on goes, and the minimum keeps the end at the
    // count.
    RemoveEntries(n, std::min(i + 1, static_cast<int>(g_history.count)));
  }
  if (g_history.count >= kHistorySize) {
    // Entry 0 goes in any case, which makes room for the new entry. The continuation pages
    // directly after it go too, or the list would begin with the rest of a page whose start is
    // gone.
    int k = 1;
    while (k < g_history.count && (EntryFlags(k) & kContinuationPage)) ++k;
    RemoveEntries(0, k);
  }
  g_history.entries[static_cast<size_t>(g_history.count)] = currentPage;
  g_history.choices[static_cast<size_t>(g_history.count)] = kNoChoiceTaken;
  ++g_history.count;
  // One past the newest entry, so none counts as displayed until IHistGet selects one.
  g_history.displayCursor = g_history.count;
  g_history.replayStep = 0;
}

void RecordPageInHistory(int32_t currentPage, int32_t pageFlags) {
  if (pageFlags & kNoHistoryEntry) return;
  const int32_t idWord = RunningScriptFileIdWord();
  // Pages of a script that is not registered have no id word and are not recorded.
  if (idWord != 0) AppendHistoryPage(currentPage, idWord);
}

bool HistoryNewestPage(int32_t* page) {
  // An empty history leaves *page untouched. Otherwise the word handed back still carries the kind
  // bits.
  if (g_history.count <= 0) return false;
  *page = g_history.entries[static_cast<size_t>(g_history.count - 1)];
  return true;
}

void SetHistoryNewestChoice(uint8_t choice) {
  if (g_history.count > 0) g_history.choices[static_cast<size_t>(g_history.count - 1)] = choice;
}

bool HistoryDisplayedChoice(uint8_t* choice) {
  // The cursor may lie at or past the count, as after an append; *choice then stays as it was.
  if (!HasEntry(g_history.displayCursor)) return false;
  *choice = g_history.choices[static_cast<size_t>(g_history.displayCursor)];
  return true;
}

int32_t HistoryReplayStep() { return g_history.replayStep; }

int32_t ReplayReturnDepth() { return g_replayReturnDepth; }

// Returns to the value that stands for no noted depth, as after a reset.
void ForgetReplayReturnDepth() { g_replayReturnDepth = -1; }

void NotePageNumberWorkedOut(int32_t page) {
  // Numbers outside the table are dropped, so the set cannot grow past kPageCount.
  if (IsPage(page)) g_pagesWorkedOut.insert(page);
}

void SayReplayEndedInLoop() {
  // Told once for each replayed page, separately from the pages that could not be shown at all.
  if (!g_pagesSaidLooping.insert(g_replayedPage).second) return;
  std::string place = RunningStatementPlace();
  if (!place.empty()) place += ": ";
  platform::LogError(
      "%sIMsgDisp: page %d waits in a loop that a replay cannot end, and its replay ended here (a page that waits "
      "in a loop asks IHistChk and goes past the loop in a replay)",
      place.c_str(), static_cast<int>(g_replayedPage));
}

void BindHistoryCommands() {
  BindRunHandler("IHistReset", IHistReset);
  BindRunHandler("IHistCntGet", IHistCntGet);
  BindRunHandler("IHistGet", IHistGet);
  BindRunHandler("IMsgDisp", IMsgDisp);
  BindRunHandler("IHistRewind", IHistRewind);
  BindRunHandler("IHistChk", IHistChk);
}

void ResetHistory() {
  // Goes further than IHistReset: the arrays are wiped and the sets emptied, so a message already
  // told for a page can be told again.
  g_history.entries.fill(0);
  g_history.choices.fill(kNoChoiceTaken);
  g_history.count = 0;
  g_history.displayCursor = 0;
  g_history.replayStep = 0;
  g_pageStatementOffset = 0;
  g_pagesSaidNotShown.clear();
  g_pagesSaidLooping.clear();
  g_pagesWorkedOut.clear();
  g_replayedPage = -1;
  g_replayReturnDepth = -1;
}

}  // namespace emaki
