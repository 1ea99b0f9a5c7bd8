#include "twin/twin_driver.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "script/object_table.h"

namespace emaki::test {

namespace {

// The surfaces and objects a restore frees when no keep list names them.
constexpr int kPictureSlotCount = 1000;
constexpr int kRestoredObjectCount = 1500;

// "page=3 tick=120 reg.5=7": the page, the tick and one field.
bool ParseLine(const std::string& line, int* page, long long* tick, std::string* field, std::string* value) {
  std::istringstream in(line);
  std::string pageWord, tickWord;
  if (!(in >> pageWord >> tickWord)) return false;
  if (pageWord.rfind("page=", 0) != 0 || tickWord.rfind("tick=", 0) != 0) return false;
  *page = std::stoi(pageWord.substr(5));
  *tick = std::stoll(tickWord.substr(5));
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  const size_t eq = rest.find('=');
  if (eq == std::string::npos) return false;
  *field = rest.substr(0, eq);
  *value = rest.substr(eq + 1);
  return true;
}

std::string Cut(const std::string& value) { return value.size() <= 160 ? value : value.substr(0, 160) + "..."; }

std::vector<std::string> Items(const std::string& value) {
  std::vector<std::string> items;
  std::istringstream in(value);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

// For a list of words, the first word that differs.
std::string WordDifference(const std::string& left, const std::string& right) {
  if (left.find(',') == std::string::npos || right.find(',') == std::string::npos) return "";
  const std::vector<std::string> a = Items(left);
  const std::vector<std::string> b = Items(right);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)";
    const std::string y = i < b.size() ? b[i] : "(none)";
    if (x != y) return " (item " + std::to_string(i) + ": straight " + x + ", twin " + y + ")";
  }
  return "";
}

bool Names(const DigestException& e, const std::string& field, bool firstRecord) {
  if (e.firstRecordOnly && !firstRecord) return false;
  return e.exact ? field == e.prefix : field.rfind(e.prefix, 0) == 0;
}

bool Excepted(const std::string& field, const std::vector<DigestException>& exceptions, bool firstRecord,
              bool absentInTwin) {
  for (const DigestException& e : exceptions) {
    if (e.absentOnly && !absentInTwin) continue;
    if (e.item < 0 && Names(e, field, firstRecord)) return true;
  }
  return false;
}

// The words the exceptions of single items leave aside, blanked.
std::string WithoutExceptedItems(const std::string& field, const std::string& value,
                                 const std::vector<DigestException>& exceptions, bool firstRecord) {
  std::vector<std::string> items;
  for (const DigestException& e : exceptions) {
    // A whole record's words, not the lists named after it.
    if (e.item < 0 || !Names(e, field, firstRecord) || field.find('.', e.prefix.size()) != std::string::npos) continue;
    if (items.empty()) items = Items(value);
    if (static_cast<size_t>(e.item) < items.size()) items[static_cast<size_t>(e.item)] = "*";
  }
  if (items.empty()) return value;
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

std::string Where(const DigestRecord& s, const DigestRecord& t) {
  std::ostringstream out;
  out << "page start " << s.page << " (" << s.at << ") of the straight play at tick " << s.tick
      << ", twin's page start " << t.page << " at tick " << t.tick;
  return out.str();
}

std::string CompareRecords(const DigestRecord& s, const DigestRecord& t, const std::vector<DigestException>& exceptions,
                           bool firstRecord) {
  if (s.at != t.at)
    return Where(s, t) + ": the straight play has a " + s.at + " record, the twin a " + t.at + " record";
  std::map<std::string, std::string> twin(t.fields.begin(), t.fields.end());
  std::map<std::string, std::string> straight(s.fields.begin(), s.fields.end());
  // In the order the straight play wrote them, then what only the twin has.
  std::vector<std::string> order;
  for (const auto& [field, value] : s.fields) order.push_back(field);
  for (const auto& [field, value] : t.fields) {
    if (!straight.count(field)) order.push_back(field);
  }
  for (const std::string& field : order) {
    const auto a = straight.find(field);
    const auto b = twin.find(field);
    if (Excepted(field, exceptions, firstRecord, b == twin.end())) continue;
    const std::string left =
        a == straight.end() ? "(none)" : WithoutExceptedItems(field, a->second, exceptions, firstRecord);
    const std::string right =
        b == twin.end() ? "(none)" : WithoutExceptedItems(field, b->second, exceptions, firstRecord);
    if (left != right) {
      return Where(s, t) + ": " + field + WordDifference(left, right) + ": straight " + Cut(left) + ", twin " +
             Cut(right);
    }
  }
  return "";
}

std::string TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "emaki-twin-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

// "save:7@page:3" -> 7; -1 for any other action.
int SavedSlot(const std::string& beside) {
  if (beside.rfind("save:", 0) != 0) return -1;
  return std::stoi(beside.substr(5, beside.find('@') - 5));
}

bool Restores(const std::string& beside) { return beside.rfind("ring", 0) == 0 || beside.rfind("load:", 0) == 0; }

}  // namespace

Digest ReadDigest(const std::string& path) {
  Digest digest;
  std::ifstream in(path);
  DigestRecord* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    int page = 0;
    long long tick = 0;
    std::string field, value;
    if (!ParseLine(line, &page, &tick, &field, &value)) continue;
    if (field == "beside") {
      digest.beside = value;
      digest.recordsBeforeBeside = digest.records.size();
      continue;
    }
    if (field == "at") {
      digest.records.push_back(DigestRecord{page, tick, value, {}});
      current = &digest.records.back();
      continue;
    }
    if (current) current->fields.emplace_back(field, value);
  }
  return digest;
}

const std::vector<DigestException>& RestoreExceptions() {
  static const std::vector<DigestException> kExceptions = {
      // A page snapshot holds registers 0 to 1999 only; the others keep what
      // the play before the load left in them.
      {"reg.2", "registers 2000 to 4999 are not in a page snapshot"},
      {"reg.3", "registers 2000 to 4999 are not in a page snapshot"},
      {"reg.4", "registers 2000 to 4999 are not in a page snapshot"},
      // Sounds started by PcmPlay are not in the snapshot (only the music and
      // the looping sound of register 40 are started again).
      {"pcm.", "PCM channels are not in a page snapshot"},
      // Control windows are the game shell's, made by its script, not a
      // page's state: a load leaves them as they are.
      {"ctlwin.", "control windows are not in a page snapshot"},
      // Every open popup menu is ended before a restore.
      {"popup.", "a restore ends the popup menus"},
      // Text-input fields belong to the screen that asked for a name.
      {"field.", "text-input fields are not in a page snapshot"},
      // Start-up names the main script by its slot's base name, a restore
      // by the slot's file name (with its extension).
      {"obj.1500.script", "start-up and a restore name the main script differently"},
      // Start-up leaves the current script file empty, a restore names
      // the main script's slot there.
      {"run.script", "start-up and a restore name the current script differently"},
      // The read state a page start still holds is the page before's: in a
      // new process that is the title's page, which the player read before.
      {"page.read", "read marks are the player's, kept in the global save", true},
      // The snapshot and keep lists are not in a page snapshot: a restore
      // leaves them as the play before it set them.
      {"keep.", "the keep lists are not in a page snapshot", true},
      {"snap.", "the snapshot lists are not in a page snapshot", true},
      // A restore enters the page again in the tick it was asked in, one
      // tick after the page first began; a script waiting for a frame
      // (RedrawWait) goes on at the frame either way, which in the
      // quiet period after the start comes at a fixed tick, so a thread
      // restored with the page has counted down one tick less by then.
      {"obj.", "a restore re-enters the page ticks later, frames come when they come", false, false,
       static_cast<int>(kWaitCounter)},
      // A restore ends skip and auto mode.
      {"run.modes", "a restore ends skip and auto mode"},
  };
  return kExceptions;
}

std::vector<DigestException> KeptByRestore(const DigestRecord& entered) {
  std::vector<DigestException> kept;
  std::set<std::string> listedSurfaces;
  std::set<std::string> listedObjects;
  for (const auto& [field, value] : entered.fields) {
    const bool surfaces = field == "keep.surfaces" || field == "snap.surfaces";
    if (!surfaces && field != "keep.objects" && field != "snap.objects") continue;
    const bool keep = field.rfind("keep.", 0) == 0;
    for (const std::string& number : Items(value)) {
      if (number.empty()) continue;
      (surfaces ? listedSurfaces : listedObjects).insert(number);
      if (!keep) continue;
      const char* why = "a restore leaves the surfaces and objects on the keep lists as they are";
      if (surfaces) {
        kept.push_back({"surf." + number + ".", why, true});
        kept.push_back({"loader." + number, why, true, true});
      } else {
        kept.push_back({"obj." + number, why, true, true});
        kept.push_back({"obj." + number + ".", why, true});
      }
    }
  }
  // What the play before made and put on no list is not in the snapshot:
  // the restore frees it, and only the page's own statements make it again.
  const char* why = "a restore frees the surfaces and objects on no list";
  for (int n = 0; n < kPictureSlotCount; ++n) {
    const std::string number = std::to_string(n);
    if (!listedSurfaces.count(number)) kept.push_back({"surf." + number + ".", why, false, false, -1, true});
  }
  for (int n = 0; n < kRestoredObjectCount; ++n) {
    const std::string number = std::to_string(n);
    if (listedObjects.count(number)) continue;
    kept.push_back({"obj." + number, why, false, true, -1, true});
    kept.push_back({"obj." + number + ".", why, false, false, -1, true});
  }
  return kept;
}

const std::vector<DigestException>& ModeSwitchExceptions() {
  static const std::vector<DigestException> kExceptions = {
      // The switch's completion stores the mode in global flag 21, for the
      // next start, and tells the script in register 31.
      {"gflag.fullscreen", "a finished mode switch stores the mode for the next start", false, true},
      {"reg.31", "a finished mode switch sets register 31", false, true},
      // Each switch starts the input quiet period: 62 ticks run before the
      // next frame is drawn, so a script waiting for a frame (RedrawWait)
      // goes on ticks later than without the switch, and a wait that
      // counts down beside it stands elsewhere when the next page starts.
      {"obj.", "the quiet period after a mode switch runs ticks without a frame", false, false,
       static_cast<int>(kWaitCounter)},
  };
  return kExceptions;
}

const std::vector<DigestException>& ShippedExceptions() {
  static const std::vector<DigestException> kExceptions = {};
  return kExceptions;
}

GameCopy::GameCopy(const std::string& game) : path_(TempFolder()) {
  std::error_code error;
  std::filesystem::copy(game, path_, std::filesystem::copy_options::recursive, error);
}

GameCopy::~GameCopy() {
  std::error_code error;
  if (!path_.empty()) std::filesystem::remove_all(path_, error);
}

TwinPlay PlayGame(const std::string& folder, const std::string& beside,
                  std::vector<std::pair<std::string, const char*>> environment, unsigned seconds) {
  const std::string digestPath = folder + ".digest";
  std::remove(digestPath.c_str());
  environment.emplace_back("EMAKI_DIGEST", digestPath.c_str());
  environment.emplace_back("EMAKI_BESIDE", beside.empty() ? nullptr : beside.c_str());
  TwinPlay play;
  play.run = RunProgram(folder, environment, nullptr, seconds);
  play.digest = ReadDigest(digestPath);
  std::remove(digestPath.c_str());
  return play;
}

std::string CompareDigests(const Digest& straight, size_t straightFrom, const Digest& twin, size_t twinFrom,
                           const std::vector<DigestException>& exceptions) {
  size_t s = straightFrom;
  size_t t = twinFrom;
  for (; s < straight.records.size() && t < twin.records.size(); ++s, ++t) {
    std::string difference = CompareRecords(straight.records[s], twin.records[t], exceptions, s == straightFrom);
    if (!difference.empty()) return difference;
  }
  if (s < straight.records.size()) {
    const DigestRecord& r = straight.records[s];
    return "the twin ended before page start " + std::to_string(r.page) + " (" + r.at +
           ") of the straight play, tick " + std::to_string(r.tick);
  }
  if (t < twin.records.size()) {
    const DigestRecord& r = twin.records[t];
    return "the twin went on past the straight play's end: its page start " + std::to_string(r.page) + " (" + r.at +
           "), tick " + std::to_string(r.tick);
  }
  return "";
}

namespace {

// The page a "save:<slot>@page:<n>" action saves at; 0 for any other.
long long SavedPage(const std::string& beside) {
  const size_t at = beside.find("@page:");
  return at == std::string::npos ? 0 : std::stoll(beside.substr(at + 6));
}

// The player's actions written beside the game folder for EMAKI_INPUT.
class InputFile {
 public:
  InputFile(const std::string& folder, const std::string& actions) {
    if (actions.empty()) return;
    path_ = folder + ".input";
    std::ofstream(path_) << actions;
  }
  ~InputFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // `environment` with EMAKI_INPUT naming the file (unset without actions).
  std::vector<std::pair<std::string, const char*>> With(
      std::vector<std::pair<std::string, const char*>> environment) const {
    environment.emplace_back("EMAKI_INPUT", path_.empty() ? nullptr : path_.c_str());
    return environment;
  }

 private:
  std::string path_;
};

std::string Twin(const std::string& game, const std::string& beside, const PlayerActions& actions,
                 std::vector<std::pair<std::string, const char*>> twinEnvironment,
                 const std::vector<DigestException>& gameExceptions) {
  GameCopy straightCopy(game);
  const InputFile straightInput(straightCopy.path(), actions.text);
  const TwinPlay straight = PlayGame(straightCopy.path(), "", straightInput.With({}));
  if (straight.digest.records.empty()) return "the straight play wrote no digest: " + straight.run.errors;
  GameCopy twinCopy(game);
  const InputFile twinInput(twinCopy.path(), actions.text);
  // A load or a rewind as the game's own load screen does it.
  const std::string call = actions.loadCall.empty() ? "" : "+call:" + actions.loadCall;
  const std::string done = Restores(beside) ? beside + call : beside;
  TwinPlay twin = PlayGame(twinCopy.path(), done, twinInput.With(twinEnvironment));
  if (twin.digest.beside.empty() && !beside.empty()) {
    return "the twin's action " + beside + " was never done (status " + std::to_string(twin.run.status) +
           "): " + twin.run.errors;
  }
  size_t straightFrom = twin.digest.recordsBeforeBeside;
  size_t twinFrom = twin.digest.recordsBeforeBeside;
  const int slot = SavedSlot(beside);
  if (slot >= 0) {
    // The player saved and quit; the next start loads the slot at its first
    // page, reached by the same actions, and from the loaded page on plays
    // the saved page's actions.
    const std::string load = "load:" + std::to_string(slot) + "@page:1" + call;
    const InputFile loadInput(twinCopy.path(), actions.AfterLoadOf(SavedPage(beside)));
    twin = PlayGame(twinCopy.path(), load, loadInput.With(twinEnvironment));
    if (twin.digest.beside.empty()) return "the second process never loaded: " + twin.run.errors;
    // The loaded page starts again: compared with the page it was saved at.
    straightFrom -= 1;
    twinFrom = twin.digest.recordsBeforeBeside;
  } else if (Restores(beside)) {
    straightFrom -= 1;
  }
  static const std::vector<DigestException> kNone;
  const std::vector<DigestException>& byAction =
      slot >= 0 || Restores(beside)                                             ? RestoreExceptions()
      : beside.rfind("fullscreen", 0) == 0 || beside.rfind("alt-enter", 0) == 0 ? ModeSwitchExceptions()
                                                                                : kNone;
  std::vector<DigestException> exceptions = gameExceptions;
  exceptions.insert(exceptions.end(), byAction.begin(), byAction.end());
  if ((slot >= 0 || Restores(beside)) && twinFrom < twin.digest.records.size()) {
    const std::vector<DigestException> kept = KeptByRestore(twin.digest.records[twinFrom]);
    exceptions.insert(exceptions.end(), kept.begin(), kept.end());
  }
  if (twin.run.status != straight.run.status) {
    return "the twin ended with status " + std::to_string(twin.run.status) + ", the straight play with " +
           std::to_string(straight.run.status) + "; twin's errors: " + twin.run.errors +
           "; digest: " + CompareDigests(straight.digest, straightFrom, twin.digest, twinFrom, exceptions);
  }
  return CompareDigests(straight.digest, straightFrom, twin.digest, twinFrom, exceptions);
}

}  // namespace

std::string PlayerActions::AfterLoadOf(long long savedPage) const {
  std::istringstream in(text);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long page = 0;
    std::string rest;
    if (!(words >> page)) continue;
    std::getline(words, rest);
    // Before the first page the new process is played to the load as before.
    if (page == 0) out << line << "\n";
    if (savedPage > 0 && page >= savedPage) out << (page - savedPage + 1) << rest << "\n";
  }
  return out.str();
}

std::string TwinOf(const std::string& game, const std::string& beside,
                   std::vector<std::pair<std::string, const char*>> twinEnvironment,
                   const std::vector<DigestException>& gameExceptions) {
  return Twin(game, beside, PlayerActions{}, std::move(twinEnvironment), gameExceptions);
}

std::string TwinOfPlayed(const std::string& game, const PlayerActions& actions, const std::string& beside,
                         const std::vector<DigestException>& gameExceptions) {
  return Twin(game, beside, actions, {}, gameExceptions);
}

std::string StraightTwinOfPlayed(const std::string& game, const PlayerActions& actions,
                                 const std::vector<DigestException>& gameExceptions) {
  GameCopy first(game);
  const InputFile firstInput(first.path(), actions.text);
  const TwinPlay a = PlayGame(first.path(), "", firstInput.With({}));
  GameCopy second(game);
  const InputFile secondInput(second.path(), actions.text);
  const TwinPlay b = PlayGame(second.path(), "", secondInput.With({}));
  if (a.digest.records.empty()) return "no digest written: " + a.run.errors;
  if (a.run.status != b.run.status) return "the two plays ended with different statuses";
  return CompareDigests(a.digest, 0, b.digest, 0, gameExceptions);
}

std::string StraightTwinOf(const std::string& game) {
  GameCopy first(game);
  const TwinPlay a = PlayGame(first.path(), "");
  GameCopy second(game);
  const TwinPlay b = PlayGame(second.path(), "");
  if (a.digest.records.empty()) return "no digest written: " + a.run.errors;
  if (a.run.status != b.run.status) return "the two plays ended with different statuses";
  return CompareDigests(a.digest, 0, b.digest, 0);
}

}  // namespace emaki::test
