// The history list (the backlog): the pages opened so far, oldest first,
// each with the choice taken on it, and the commands that read, cut and
// replay it. A replay re-runs a past page's own code with the replay bit
// set, so its text is typed again at once while lasting commands do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace emaki {

inline constexpr int kHistorySize = 6000;
inline constexpr uint8_t kNoChoiceTaken = 255;
inline constexpr int32_t kHistoryPageMask = 0x0FFFFFFF;  // page number; bits 28 to 31 the page kind

struct HistoryList {
  std::array<int32_t, kHistorySize> entries{};  // CurrentPage values
  std::array<uint8_t, kHistorySize> choices{};  // kNoChoiceTaken when none
  int32_t count = 0;
  int32_t displayCursor = 0;
  int32_t replayStep = 0;  // continuation pages the running replay has passed
};
// Kept whole by the page snapshot.
HistoryList& History();

// The page cycle's statement offset (bytes from the code start) of the
// running IPageStart; IHistRewind sets it too.
int32_t& PageStatementOffset();

// The id word of the first registry entry in use whose name matches the
// script name over its length up to and including its last dot (without
// regard to case); a name without a dot matches a registered name equal to
// it or going on with '.'. 0 when none.
int32_t ScriptFileIdWord(std::string_view scriptName);
// The same for the script the running context executes.
int32_t RunningScriptFileIdWord();

// A page start's entry: an earlier entry of the same page from the same
// file is dropped with the entries after it up to the first history cut; a
// full list drops its oldest page with its continuation pages; then the
// page goes on the end with no choice, the display cursor becomes the
// count and the replay step 0.
void AppendHistoryPage(int32_t currentPage, int32_t fileIdWord);
// What IPageStart calls: nothing for page flags with 0x20000 or a running
// script outside the registry, else AppendHistoryPage.
void RecordPageInHistory(int32_t currentPage, int32_t pageFlags);

// The running replay's step, for the interpreter's IsReplayAtTarget.
int32_t HistoryReplayStep();

// The call-stack depth the running replay returns to: the index of the
// frame IMsgDisp pushed, -1 when no replay has pushed one. A replay's end
// drops whatever the page's own calls left above it.
int32_t ReplayReturnDepth();
void ForgetReplayReturnDepth();

// IPageStart of a page whose number the script works out at run time
// (IPageStart @501): the page table cannot place it, so a replay of that
// number says that such a page cannot be replayed.
void NotePageNumberWorkedOut(int32_t page);
// A replay ended where it waits in a loop: said once for the page IMsgDisp
// replays, with the place it stopped at.
void SayReplayEndedInLoop();

// The choice commands' view (ChoiceHistoryHooks): the newest entry's page
// word and choice byte, and the choice byte at the display cursor.
bool HistoryNewestPage(int32_t* page);
void SetHistoryNewestChoice(uint8_t choice);
bool HistoryDisplayedChoice(uint8_t* choice);

// IHistReset, IHistCntGet, IHistGet, IMsgDisp, IHistRewind and IHistChk,
// and the choice commands' view of the newest and displayed entries.
void BindHistoryCommands();

// Empty list, cursor and step 0 (start-up and tests).
void ResetHistory();

}  // namespace emaki
