// Twin runs: one game played twice by the real program, once straight and
// once with one thing done beside it (EMAKI_BESIDE), and the state digests
// the program writes at every page start (EMAKI_DIGEST) compared from the
// action's page on. A twin that differs names the first field that differs,
// with the page and the ticks of both plays.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_run.h"

namespace emaki::test {

struct DigestRecord {
  int page = 0;  // the play's count of page starts; 0 for a record before any
  long long tick = 0;
  std::string at;  // "page" or "end"
  std::vector<std::pair<std::string, std::string>> fields;
};

struct Digest {
  std::vector<DigestRecord> records;
  // The action done beside the game and how many records came before it.
  std::string beside;
  size_t recordsBeforeBeside = 0;
  // For a load or a rewind, the state just before it was carried out.
  bool hasBeforeBeside = false;
  DigestRecord beforeBeside;
};

Digest ReadDigest(const std::string& path);

// A field a kind of action does not bring back by design, with the reason.
// It names a field exactly, or the fields starting with `prefix`, or with
// `low` set the numbered fields prefix + n + suffix for n in low..high.
struct DigestException {
  std::string prefix;  // the field name starts with it
  const char* why;
  bool firstRecordOnly = false;  // only the page the restore enters
  bool exact = false;            // the whole name, not a prefix
  int item = -1;                 // only this word of a record's words (prefix + number)
  bool itemNonZeroOnly = false;  // the item only where it is not 0 (its being 0 is compared)
  bool absentOnly = false;       // only where the twin lacks the field
  int low = -1;                  // numbered fields from low to high
  int high = -1;
  std::string suffix{};      // after the number: exactly this ("*": any subfield, or none)
  std::string straightIs{};  // with `whileStraightIs`: only while the straight play's value is this
  bool whileStraightIs = false;
  // Only where the two values (and the twin's record) meet the rule.
  std::function<bool(const std::string& straight, const std::string& twin, const DigestRecord& twinRecord)> values{};
  // The same with the field's name, for a rule over a family of fields.
  std::function<bool(const std::string& field, const std::string& straight, const std::string& twin)> fieldValues{};
};

// One field by its whole name; the numbered fields prefix + n + suffix.
DigestException Exact(std::string field, const char* why, bool firstRecordOnly = false);
DigestException Numbered(std::string prefix, int low, int high, std::string suffix, const char* why);

// Whether `e` leaves aside this field of this record pair; `straight` and
// `twin` null where the play lacks the field.
bool LeavesAside(const DigestException& e, const std::string& field, const std::string* straight,
                 const std::string* twin, const DigestRecord& twinRecord, bool firstRecord);

// What a switch between a window and full screen tells the game.
const std::vector<DigestException>& ModeSwitchExceptions();

// A restore in the process that played before it (a rewind, a load), or a
// load in a new process, which holds only what its own start made.
enum class RestoreKind { kSameProcess, kNewProcess };

// What a restore by design does not bring back.
const std::vector<DigestException>& RestoreExceptions(RestoreKind kind = RestoreKind::kNewProcess);

// From `entered`, the record of the page a restore enters: the surfaces
// and objects on its keep lists, which a restore leaves as the play before
// it left them (holding what that play put there after its page start),
// and the absence of those on no list, which a restore frees.
// With the straight play's record of that page, a surface the restore freed
// is left aside on later pages only while the straight play still holds it
// as it was there (what the play before left, unused); without it only on
// the entered page. The thread list leaves aside the freed objects' entries.
// The PCM channels other than the looping sound's (register 40, on the
// channel of register 45), which a restore starts again, keep what the play
// before left. A page whose end the play before reached is read.
// `restoringBefore`: the restoring process's last record before the restore.
// What no snapshot holds and the restore leaves as it was there (control
// windows, text fields, the PCM channels other than the looping sound's)
// may differ from the straight play only by holding that; a popup menu
// only by being that menu closed.
std::vector<DigestException> KeptByRestore(const DigestRecord& entered, const DigestRecord* straightEntered = nullptr,
                                           const std::vector<DigestRecord>* playedBefore = nullptr,
                                           const DigestRecord* restoringBefore = nullptr);

// The read marks of the pages whose end `playedBefore` reached (each but
// the last record's page: a later page start followed it), read when they
// come again.
// With `restoringBefore`, the state just before the restore: the last
// page too when it had ended there (no page open).
DigestException ReadMarksKeptByRestore(const std::vector<DigestRecord>& playedBefore,
                                       const DigestRecord* restoringBefore = nullptr);

// What a game played from its packs shows otherwise than from loose files.
const std::vector<DigestException>& ShippedExceptions();

// A fresh copy of `game` in a folder of its own (removed with the object).
class GameCopy {
 public:
  explicit GameCopy(const std::string& game);
  ~GameCopy();
  GameCopy(const GameCopy&) = delete;
  GameCopy& operator=(const GameCopy&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct TwinPlay {
  ProgramRun run;
  Digest digest;
};

// Every play is bounded by its own ticks: one that runs past kPlayTickLimit
// ends with kTickLimitStatus (EMAKI_TICK_LIMIT), however busy the machine.
// The wall clock is only a last guard against a program that stops ticking.
inline constexpr long long kPlayTickLimit = 40000;
inline constexpr int kTickLimitStatus = 124;
inline constexpr unsigned kLastGuardSeconds = 3600;

// The program on `folder` with its digest; `beside` empty for a straight
// play. `environment` as RunProgram takes it (an EMAKI_TICK_LIMIT there
// replaces kPlayTickLimit); a play still running after `seconds` is ended
// by SIGALRM (status -2).
TwinPlay PlayGame(const std::string& folder, const std::string& beside,
                  std::vector<std::pair<std::string, const char*>> environment = {},
                  unsigned seconds = kLastGuardSeconds);

// What a play's status says when it is not the game's own end.
std::string StatusNote(const ProgramRun& run);

// "" when `twin` from its record `twinFrom` on matches `straight` from
// `straightFrom` on, record for record to the end of both (fields named by
// `exceptions` aside); else the first difference.
std::string CompareDigests(const Digest& straight, size_t straightFrom, const Digest& twin, size_t twinFrom,
                           const std::vector<DigestException>& exceptions = {});

// The whole twin of one action on a game folder (left unchanged): a
// straight play and one with the action, or for "save:<slot>@..." a play
// that saves and ends and a second process on its folder that loads the
// slot at its first page start. "" when they agree, else what differs.
// `gameExceptions`: fields the game itself asks to leave aside, with why.
std::string TwinOf(const std::string& game, const std::string& beside,
                   std::vector<std::pair<std::string, const char*>> twinEnvironment = {},
                   const std::vector<DigestException>& gameExceptions = {});

// A player's actions for EMAKI_INPUT, one "<page> <tick> <action>" a line
// (state_digest.h), the same for the straight play and the twin.
struct PlayerActions {
  std::string text;
  // "<file>:<label>": what the game's own load screen asks with ILoadCall,
  // asked by the twin's loads and rewinds as well; empty: none.
  std::string loadCall;
  // For the process that loads a save made at page start `savedPage`: the
  // actions before the first page as they were (they reach the page the
  // load is done at), then those from the saved page on, counted from the
  // loaded page, which is the new process's first.
  std::string AfterLoadOf(long long savedPage) const;
};

// TwinOf for a game a player plays by `actions`.
std::string TwinOfPlayed(const std::string& game, const PlayerActions& actions, const std::string& beside,
                         const std::vector<DigestException>& gameExceptions = {});
// The twins of several actions beside one straight play, all by the frame
// clock; for each action "" or "<action>: <difference>".
std::vector<std::string> TwinsOfPlayed(
    const std::string& game, const PlayerActions& actions, const std::vector<std::string>& besides,
    const std::function<std::vector<DigestException>(const std::string& beside)>& exceptions);
std::string StraightTwinOfPlayed(const std::string& game, const PlayerActions& actions,
                                 const std::vector<DigestException>& gameExceptions = {});

// Two straight plays of a game agree with each other: the driver's control.
std::string StraightTwinOf(const std::string& game);

}  // namespace emaki::test
