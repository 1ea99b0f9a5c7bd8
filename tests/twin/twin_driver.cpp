#include "twin/twin_driver.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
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
// The thread list's positions, each with its call stack in a page image.
constexpr int kThreadPositions = 50;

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

bool NumberedName(const DigestException& e, const std::string& field) {
  if (field.rfind(e.prefix, 0) != 0) return false;
  size_t end = e.prefix.size();
  while (end < field.size() && field[end] >= '0' && field[end] <= '9') ++end;
  if (end == e.prefix.size() || end - e.prefix.size() > 6) return false;
  // "07" is not object 7.
  if (field[e.prefix.size()] == '0' && end - e.prefix.size() > 1) return false;
  const int n = std::stoi(field.substr(e.prefix.size(), end - e.prefix.size()));
  if (n < e.low || n > e.high) return false;
  const std::string rest = field.substr(end);
  if (e.suffix == "*") return rest.empty() || rest[0] == '.';
  return rest == e.suffix;
}

bool Names(const DigestException& e, const std::string& field, bool firstRecord) {
  if (e.firstRecordOnly && !firstRecord) return false;
  if (e.low >= 0) return NumberedName(e, field);
  return e.exact ? field == e.prefix : field.rfind(e.prefix, 0) == 0;
}

// The words the exceptions of single items leave aside, blanked.
std::string WithoutExceptedItems(const std::string& field, const std::string& value,
                                 const std::vector<DigestException>& exceptions, bool firstRecord) {
  std::vector<std::string> items;
  for (const DigestException& e : exceptions) {
    if (e.item < 0 || !Names(e, field, firstRecord)) continue;
    // A whole record's words, not the lists named after it.
    if (e.low < 0 && field.find('.', e.prefix.size()) != std::string::npos) continue;
    if (items.empty()) items = Items(value);
    if (static_cast<size_t>(e.item) >= items.size()) continue;
    if (e.itemNonZeroOnly && items[static_cast<size_t>(e.item)] == "0") continue;
    items[static_cast<size_t>(e.item)] = "*";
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
    const std::string* left = a == straight.end() ? nullptr : &a->second;
    const std::string* right = b == twin.end() ? nullptr : &b->second;
    if (std::any_of(exceptions.begin(), exceptions.end(), [&](const DigestException& e) {
          return e.item < 0 && LeavesAside(e, field, left, right, t, firstRecord);
        }))
      continue;
    const std::string x = left ? WithoutExceptedItems(field, *left, exceptions, firstRecord) : "(none)";
    const std::string y = right ? WithoutExceptedItems(field, *right, exceptions, firstRecord) : "(none)";
    if (x != y) {
      return Where(s, t) + ": " + field + WordDifference(x, y) + ": straight " + Cut(x) + ", twin " + Cut(y);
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

bool LeavesAside(const DigestException& e, const std::string& field, const std::string* straight,
                 const std::string* twin, const DigestRecord& twinRecord, bool firstRecord) {
  if (!Names(e, field, firstRecord)) return false;
  if (e.absentOnly && twin) return false;
  if (e.whileStraightIs && (!straight || *straight != e.straightIs)) return false;
  if (e.values && !e.values(straight ? *straight : "(none)", twin ? *twin : "(none)", twinRecord)) return false;
  if (e.fieldValues && !e.fieldValues(field, straight ? *straight : "(none)", twin ? *twin : "(none)")) return false;
  return true;
}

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
    if (field == "at" && value == "before") {
      digest.hasBeforeBeside = true;
      digest.beforeBeside = DigestRecord{page, tick, value, {}};
      current = &digest.beforeBeside;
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

namespace {

constexpr int kPopupMenuCount = 64;
constexpr int kControlWindowCount = 64;
constexpr int kTextFieldCount = 64;
constexpr int kPcmChannels = 32;
constexpr int kLoopNameRegister = 40;
constexpr int kLoopChannelRegister = 45;
// The ticks of the input quiet period (after the start, a mode switch or a
// return to the front), which run back to back without a frame after the
// tick that starts it.
constexpr long long kQuietPeriodTicks = 62;
// The skip and auto bits a restore clears from the run modes.
constexpr uint32_t kModesARestoreEnds = 0x400 | 0x800 | 0x4000000 | 0x8000000;
// The keys-must-be-released bit, set with skip and auto and kept by a
// restore: a new process has its own start's.
constexpr uint32_t kModeKeyRelease = 0x8;
// A popup menu's flags word, with its open bit and lit items.
constexpr uint32_t kPopupOpenAndLit = 0x40000000 | 0xFF;
constexpr uint32_t kPopupOpenBit = 0x40000000;
// Where a popup menu's flags keep the overlay-off flag saved at opening.
constexpr int kPopupSavedOverlayShift = 9;

}  // namespace

DigestException Exact(std::string field, const char* why, bool firstRecordOnly) {
  DigestException e{std::move(field), why};
  e.exact = true;
  e.firstRecordOnly = firstRecordOnly;
  return e;
}

DigestException Numbered(std::string prefix, int low, int high, std::string suffix, const char* why) {
  DigestException e{std::move(prefix), why};
  e.low = low;
  e.high = high;
  e.suffix = std::move(suffix);
  return e;
}

namespace {

DigestException WaitCounters(const char* why) {
  DigestException e = Numbered("obj.", 0, kObjectCount - 1, "", why);
  e.item = static_cast<int>(kWaitCounter);
  return e;
}

// A chip record of words k, k and zeros: the emitter a restore makes from
// an empty emitter block.
bool EmptyEmitterOfARestore(const std::string& straight, const std::string& twin, const DigestRecord&) {
  const std::vector<std::string> a = Items(straight);
  const std::vector<std::string> b = Items(twin);
  if (a.size() != b.size() || b.size() < 2) return false;
  if (std::any_of(a.begin(), a.end(), [](const std::string& w) { return w != "0"; })) return false;
  if (b[0] != b[1] || b[0] == "0") return false;
  return std::all_of(b.begin() + 2, b.end(), [](const std::string& w) { return w == "0"; });
}

std::string FieldOf(const DigestRecord& record, const std::string& name) {
  for (const auto& [field, value] : record.fields) {
    if (field == name) return value;
  }
  return "";
}

}  // namespace

namespace {

uint32_t HexWord(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)); }

// The run modes a restore leaves: the straight play's but for the skip and
// auto bits, which the twin's restore has cleared.
bool ModesOfARestore(const std::string& straight, const std::string& twin, const DigestRecord&) {
  if (straight == "(none)" || twin == "(none)") return false;
  const uint32_t a = HexWord(straight);
  const uint32_t b = HexWord(twin);
  return (b & kModesARestoreEnds) == 0 && (a & ~kModesARestoreEnds) == (b & ~kModesARestoreEnds);
}

// The same in a new process, whose key-release bit is its own start's.
bool ModesOfANewProcessRestore(const std::string& straight, const std::string& twin, const DigestRecord&) {
  if (straight == "(none)" || twin == "(none)") return false;
  const uint32_t ends = kModesARestoreEnds | kModeKeyRelease;
  const uint32_t a = HexWord(straight);
  const uint32_t b = HexWord(twin);
  return (b & kModesARestoreEnds) == 0 && (a & ~ends) == (b & ~ends);
}

// The run modes of a new process after the page entered: the straight
// play's but for the key-release bit, which no snapshot holds and which
// stays as each process's own play left it until a swallow request.
bool ModesButKeyRelease(const std::string& straight, const std::string& twin, const DigestRecord&) {
  if (straight == "(none)" || twin == "(none)") return false;
  return (HexWord(straight) & ~kModeKeyRelease) == (HexWord(twin) & ~kModeKeyRelease);
}

// A script name without its ".qbs" or ".qbx" and without regard to case.
std::string ScriptKey(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* ext : {".qbs", ".qbx"}) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0) name.resize(name.size() - 4);
  }
  return name;
}

bool SameScriptSpelledApart(const std::string& straight, const std::string& twin, const DigestRecord&) {
  return straight != "(none)" && twin != "(none)" && !straight.empty() && ScriptKey(straight) == ScriptKey(twin);
}

std::vector<DigestException> RestoreExceptionsOf(RestoreKind kind) {
  std::vector<DigestException> e;
  if (kind == RestoreKind::kNewProcess) {
    // The lists persist through a restore, but a new process has only the
    // lists its own start made.
    e.push_back(Exact("keep.surfaces", "a new process has the keep lists its start made", true));
    e.push_back(Exact("keep.objects", "a new process has the keep lists its start made", true));
    e.push_back(Exact("snap.surfaces", "a new process has the snapshot lists its start made", true));
    e.push_back(Exact("snap.objects", "a new process has the snapshot lists its start made", true));
  }
  // A restore enters the page again in the tick it was asked in, one tick
  // after the page first began; a script waiting for a frame (RedrawWait)
  // goes on at the frame either way, so a thread restored with the page
  // has counted down one tick less by then: on the page entered only.
  DigestException waits = WaitCounters("a restore re-enters the page ticks later, frames come when they come");
  waits.firstRecordOnly = true;
  e.push_back(waits);
  // The current script file is spelled as the last jump into it gave it; a
  // restore names it as its slot was first loaded, which in another
  // process may be another spelling of the same script. The main script's
  // own name is spelled one way and compared whole.
  DigestException running = Exact("run.script", "a restore names the current script file as its slot was loaded");
  running.values = SameScriptSpelledApart;
  e.push_back(running);
  DigestException modes = Exact("run.modes", "a restore ends skip and auto mode (and nothing else of the run modes)");
  modes.firstRecordOnly = true;
  modes.values = kind == RestoreKind::kNewProcess ? ModesOfANewProcessRestore : ModesOfARestore;
  e.push_back(modes);
  if (kind == RestoreKind::kNewProcess) {
    DigestException release =
        Exact("run.modes", "a new process has its own start's key-release bit, which a restore leaves");
    release.values = ModesButKeyRelease;
    e.push_back(release);
  }
  // A restore gives each object with effect parameters a new slot number;
  // the block it numbers is compared by its owner (effparams.obj.N).
  DigestException effectSlot =
      Numbered("obj.", 0, kObjectCount - 1, "", "a restore numbers an object's effect slot afresh");
  effectSlot.item = static_cast<int>(kEffectSlotNumber);
  effectSlot.itemNonZeroOnly = true;
  e.push_back(effectSlot);
  e.push_back(Numbered("chip.", 1, 4096, "",
                       "a restore frees every chip; the emitter it makes again spawns new ones and runs its warm-up"));
  // Not in a page snapshot: the random sources go on from where the play
  // before the restore left them (a new process from its own start).
  e.push_back(Exact("random.state", "a restore leaves the random sources as the play before left them"));
  e.push_back(Exact("random2.state", "a restore leaves the random sources as the play before left them"));
  DigestException pages =
      Numbered("surf.", 1001, 1002, ".pixels", "a restore blanks the drawing pages; the entered page draws them again");
  pages.firstRecordOnly = true;
  e.push_back(pages);
  // The cursor pass keeps each animation's timer and frame through a
  // restore: they go on from where the play before left them, ticks ahead
  // of the straight play's, on the page entered and after it.
  e.push_back(Exact("cursor.playback", "a restore leaves the cursor animations' timers and frames running on"));
  DigestException chip = Exact("image.chip", "a restore of a page without a chip emitter makes an empty one");
  chip.values = EmptyEmitterOfARestore;
  e.push_back(chip);
  return e;
}

// A restore runs the motion runner once for the slots it brings back, and
// the tick it is done in runs the runner again after the scripts: the page
// it enters records each motion program one pass further on than the page
// start did, its counter one on and its object target's place where that
// pass put it. On that page only: a program that ends on the page stands
// where the straight play's does by the next.
std::vector<DigestException> MotionsOnePassOn(const DigestRecord& entered) {
  constexpr size_t kCounterWord = 18;
  constexpr size_t kCurrentValues = 28;
  const char* why = "a restore runs the motion runner once more for the page it enters";
  std::vector<DigestException> rules;
  DigestException slots{"image.motion.slot.", why};
  slots.firstRecordOnly = true;
  slots.values = [](const std::string& straight, const std::string& twin, const DigestRecord&) {
    std::vector<std::string> a = Items(straight);
    const std::vector<std::string> b = Items(twin);
    if (a.size() != b.size() || a.size() <= kCurrentValues + 4 || straight == "(none)") return false;
    a[kCounterWord] = std::to_string(std::stoll(a[kCounterWord]) + 1);
    // A move in depth keeps where the pass put it among its current values.
    for (size_t w = kCurrentValues; w < kCurrentValues + 5; ++w) a[w] = b[w];
    return a == b;
  };
  rules.push_back(slots);
  std::set<int> targets;
  for (const auto& [field, value] : entered.fields) {
    if (field.rfind("image.motion.slot.", 0) != 0) continue;
    const std::vector<std::string> words = Items(value);
    if (words.empty()) continue;
    const std::vector<std::string> target = Items(FieldOf(entered, "image.motion.target." + words[0]));
    if (target.size() >= 2 && target[0] == "16") targets.insert(std::stoi(target[1]));
  }
  for (const int object : targets) {
    for (const int word : {kPosX, kPosY, kPosZ, kDrawPriority, kScaleX, kScaleY}) {
      DigestException e = Exact("obj." + std::to_string(object), why, true);
      e.item = word;
      rules.push_back(e);
    }
  }
  return rules;
}

}  // namespace

const std::vector<DigestException>& RestoreExceptions(RestoreKind kind) {
  static const std::vector<DigestException> kSame = RestoreExceptionsOf(RestoreKind::kSameProcess);
  static const std::vector<DigestException> kNew = RestoreExceptionsOf(RestoreKind::kNewProcess);
  return kind == RestoreKind::kSameProcess ? kSame : kNew;
}

std::vector<DigestException> KeptByRestore(const DigestRecord& entered, const DigestRecord* straightEntered,
                                           const std::vector<DigestRecord>* playedBefore,
                                           const DigestRecord* restoringBefore) {
  std::vector<DigestException> kept;
  std::set<int> listedSurfaces;
  std::set<int> listedObjects;
  for (const auto& [field, value] : entered.fields) {
    const bool surfaces = field == "keep.surfaces" || field == "snap.surfaces";
    if (!surfaces && field != "keep.objects" && field != "snap.objects") continue;
    const bool keep = field.rfind("keep.", 0) == 0;
    for (const std::string& item : Items(value)) {
      if (item.empty()) continue;
      const int number = std::stoi(item);
      (surfaces ? listedSurfaces : listedObjects).insert(number);
      if (!keep) continue;
      const char* why = "a restore leaves the surfaces and objects on the keep lists as they are";
      if (surfaces) {
        for (const char* prefix : {"surf.", "loader."}) {
          DigestException e = Numbered(prefix, number, number, "*", why);
          e.firstRecordOnly = true;
          kept.push_back(e);
        }
      } else {
        for (const char* prefix : {"obj.", "image.obj."}) {
          DigestException e = Numbered(prefix, number, number, "*", why);
          e.firstRecordOnly = true;
          kept.push_back(e);
        }
      }
    }
  }
  // What the play before made and put on no list is not in the snapshot:
  // the restore frees it, and only the page's own statements make it again.
  const char* why = "a restore frees the surfaces and objects on no list";
  for (int n = 0; n < kPictureSlotCount; ++n) {
    if (listedSurfaces.count(n)) continue;
    // The surface and what the background loader held for it.
    for (const char* prefix : {"surf.", "loader."}) {
      DigestException e = Numbered(prefix, n, n, "*", why);
      e.absentOnly = true;
      e.firstRecordOnly = true;
      kept.push_back(e);
    }
  }
  // The keep lists' surfaces a new process has are those its own start
  // made: what the play before put there after its start is not in the
  // snapshot, and stays absent.
  std::set<int> snapshotSurfaces;
  for (const std::string& item : Items(FieldOf(entered, "snap.surfaces"))) {
    if (!item.empty()) snapshotSurfaces.insert(std::stoi(item));
  }
  if (straightEntered) {
    // Later, only what the straight play still holds as it held it then.
    for (const auto& [field, value] : straightEntered->fields) {
      const size_t start = field.rfind("surf.", 0) == 0 ? 5 : field.rfind("loader.", 0) == 0 ? 7 : 0;
      if (start == 0) continue;
      const size_t dot = field.find('.', start);
      const std::string number = field.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6) continue;
      const int n = std::stoi(number);
      if (n >= kPictureSlotCount || snapshotSurfaces.count(n)) continue;
      DigestException e = Exact(field, "a restore frees the surfaces on no list; the play before kept it unused");
      e.absentOnly = true;
      e.whileStraightIs = true;
      e.straightIs = value;
      kept.push_back(e);
    }
  }
  if (straightEntered) {
    // The lists are not in a page snapshot: where the straight play's lists
    // named other numbers on that page, the page image holds other blocks.
    for (const auto& [list, prefix] :
         {std::pair{"snap.objects", "image.obj."}, std::pair{"snap.surfaces", "image.surf."}}) {
      const std::vector<std::string> a = Items(FieldOf(entered, list));
      const std::vector<std::string> b = Items(FieldOf(*straightEntered, list));
      const std::set<std::string> twinList(a.begin(), a.end());
      const std::set<std::string> straightList(b.begin(), b.end());
      std::set<std::string> either;
      std::set_symmetric_difference(twinList.begin(), twinList.end(), straightList.begin(), straightList.end(),
                                    std::inserter(either, either.begin()));
      for (const std::string& number : either) {
        if (number.empty()) continue;
        DigestException e = Numbered(prefix, std::stoi(number), std::stoi(number), "*",
                                     "the snapshot lists are not in a page snapshot");
        e.firstRecordOnly = true;
        kept.push_back(e);
      }
    }
  }
  std::set<int> freedObjects;
  for (int n = 0; n < kRestoredObjectCount; ++n) {
    if (listedObjects.count(n)) continue;
    freedObjects.insert(n);
    DigestException e = Numbered("obj.", n, n, "*", why);
    e.absentOnly = true;
    kept.push_back(e);
  }
  // The screen and the page's thumbnail of it show what stands: an object on
  // no list that the straight play showed on the entered page, and the
  // restore freed, is not drawn while the twin lacks it.
  std::set<int> shownAndFreed;
  if (straightEntered) {
    for (const auto& [field, value] : straightEntered->fields) {
      if (field.rfind("obj.", 0) != 0 || field.find('.', 4) != std::string::npos) continue;
      const int n = std::atoi(field.c_str() + 4);
      const std::vector<std::string> words = Items(value);
      if (!freedObjects.count(n) || words.size() <= static_cast<size_t>(kVisible) || words[kVisible] == "0") continue;
      shownAndFreed.insert(n);
    }
  }
  auto lacksAShownObject = [shownAndFreed](const std::string&, const std::string&, const DigestRecord& record) {
    std::set<std::string> present;
    for (const auto& [field, value] : record.fields) present.insert(field);
    return std::any_of(shownAndFreed.begin(), shownAndFreed.end(),
                       [&](int n) { return !present.count("obj." + std::to_string(n)); });
  };
  for (DigestException e : {Numbered("surf.", 1001, 1002, ".pixels", "the screen lacks the objects a restore freed"),
                            Exact("image.thumbnail", "the screen lacks the objects a restore freed")}) {
    e.values = lacksAShownObject;
    kept.push_back(e);
  }
  // A new process's start runs its quiet period, ticks without a frame: a
  // page it enters in them shows the screen as it stood before them.
  for (DigestException e : {Numbered("surf.", 1001, 1002, ".pixels", "the start's quiet period draws no frame"),
                            Exact("image.thumbnail", "the start's quiet period draws no frame")}) {
    e.values = [](const std::string&, const std::string&, const DigestRecord& record) {
      return record.tick <= kQuietPeriodTicks + 1;
    };
    kept.push_back(e);
  }
  // The thread list without the entries of the objects the restore freed.
  DigestException threads = Exact("threads", "a restore frees the thread objects on no list");
  threads.values = [freedObjects](const std::string& straight, const std::string& twin, const DigestRecord& record) {
    std::set<std::string> present;
    for (const auto& [field, value] : record.fields) present.insert(field);
    // The list closes up after a freed thread: the entries after it move
    // one position down.
    std::string rest;
    int position = 0;
    std::istringstream in(straight == "(none)" ? "" : straight);
    for (std::string entry; std::getline(in, entry, ';');) {
      const int object = std::stoi(entry.substr(0, entry.find('@')));
      if (freedObjects.count(object) && !present.count("obj." + std::to_string(object))) continue;
      rest += (rest.empty() ? "" : ";") + std::to_string(object) + "@" + std::to_string(position++);
    }
    return rest == (twin == "(none)" ? "" : twin);
  };
  kept.push_back(threads);
  // A freed thread's call stack goes with it, live and in the page image.
  for (const char* prefix : {"calls.thread.", "image.calls.thread.", "effparams.obj."}) {
    DigestException e =
        Numbered(prefix, 0, kRestoredObjectCount - 1, "", "a restore frees the thread objects on no list");
    e.absentOnly = true;
    const size_t length = std::string(prefix).size();
    e.fieldValues = [freedObjects, length](const std::string& field, const std::string&, const std::string&) {
      return freedObjects.count(std::atoi(field.c_str() + length)) > 0;
    };
    kept.push_back(e);
  }
  // And no stack stands, live or in the page image, at a list position the
  // twin's threads no longer reach.
  for (const char* prefix : {"calls.", "image.calls."}) {
    for (int position = 0; position < kThreadPositions; ++position) {
      DigestException e = Numbered(prefix, position, position, "", "a restore frees the thread objects on no list");
      e.absentOnly = true;
      e.values = [position](const std::string&, const std::string&, const DigestRecord& record) {
        const std::string list = FieldOf(record, "threads");
        const int count = list.empty() ? 0 : static_cast<int>(std::count(list.begin(), list.end(), ';')) + 1;
        return count <= position;
      };
      kept.push_back(e);
    }
  }
  // What no page snapshot holds, and a restore leaves as it was: a field
  // may differ from the straight play only by holding what it held in the
  // restoring process just before the restore.
  std::map<std::string, std::string> before;
  if (restoringBefore) before.insert(restoringBefore->fields.begin(), restoringBefore->fields.end());
  auto asItWas = [before](const std::string& field, const std::string&, const std::string& twin) {
    const auto it = before.find(field);
    return twin == (it == before.end() ? std::string("(none)") : it->second);
  };
  const char* windowsWhy = "control windows are the game shell's, not in a page snapshot: a restore leaves them";
  const char* fieldsWhy = "text-input fields are not in a page snapshot: a restore leaves them as they were";
  DigestException high = Numbered("reg.", 2000, 4999, "",
                                  "a page snapshot holds registers 0 to 1999; a restore leaves the others as they "
                                  "were (a new process's as its start made them)");
  high.fieldValues = asItWas;
  kept.push_back(high);
  const char* tablesWhy = "not in a page snapshot: a restore leaves it as it was";
  for (const char* prefix :
       {"events.", "calendar", "winbuttons", "cursor.anims", "cursor.select", "jump.", "switch.value", "effslot.",
        "clips", "sysvoice.", "voice.", "cfgpage.", "replay", "cursor.move"}) {
    DigestException e{prefix, tablesWhy};
    e.fieldValues = asItWas;
    kept.push_back(e);
  }
  for (DigestException e :
       {Numbered("ctlwin.", 0, kControlWindowCount - 1, "*", windowsWhy),
        Numbered("field.", 0, kTextFieldCount - 1, "*", fieldsWhy), Exact("field.active", fieldsWhy),
        Exact("popup.queue", "a restore leaves the popup requests queued")}) {
    e.fieldValues = asItWas;
    kept.push_back(e);
  }
  // The main context's record is not in a page snapshot: a restore sets its
  // script and place, and leaves the message window its last text chose as
  // it was (a new process's as its start left it) until the page's own
  // text chooses again.
  DigestException mainWindow = Exact("obj.1500", "a restore leaves the main context's message window as it was");
  mainWindow.fieldValues = [before](const std::string&, const std::string& straight, const std::string& twin) {
    const auto it = before.find("obj.1500");
    std::vector<std::string> a = Items(straight);
    std::vector<std::string> b = Items(twin);
    const size_t word = static_cast<size_t>(kMessageWindowIndex);
    if (it == before.end() || a.size() != b.size() || a.size() <= word) return false;
    const std::vector<std::string> was = Items(it->second);
    if (was.size() <= word || b[word] != was[word]) return false;
    a[word] = b[word];
    return a == b;
  };
  kept.push_back(mainWindow);
  // A restore ends every open popup menu: the menu as it was, closed.
  DigestException popups = Numbered("popup.", 0, kPopupMenuCount - 1, "", "a restore ends every open popup menu");
  popups.fieldValues = [before](const std::string& field, const std::string&, const std::string& twin) {
    const auto it = before.find(field);
    if (it == before.end()) return twin == "(none)";
    std::vector<std::string> words = Items(it->second);
    if (words.empty()) return false;
    words[0] = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(std::stol(words[0])) & ~kPopupOpenAndLit));
    std::string closed;
    for (size_t i = 0; i < words.size(); ++i) closed += (i ? "," : "") + words[i];
    return twin == closed;
  };
  kept.push_back(popups);
  // A menu a restore closes gives back the overlay-off flag it saved when
  // it opened (an open menu sets it): only that value, only where the
  // straight play's menu stands open.
  std::set<std::string> savedOverlay;
  for (const auto& [field, value] : straightEntered ? straightEntered->fields : decltype(entered.fields){}) {
    if (field.rfind("popup.", 0) != 0 || field == "popup.queue") continue;
    const std::vector<std::string> words = Items(value);
    if (words.empty()) continue;
    const uint32_t flags = static_cast<uint32_t>(std::stol(words[0]));
    if (flags & kPopupOpenBit) savedOverlay.insert(std::to_string((flags >> kPopupSavedOverlayShift) & 1));
  }
  DigestException overlay = Exact("overlayOff", "a popup menu a restore closes gives back the overlay-off flag");
  overlay.values = [savedOverlay](const std::string& straight, const std::string& twin, const DigestRecord&) {
    return straight == "1" && savedOverlay.count(twin) > 0;
  };
  kept.push_back(overlay);
  // The sounds of PcmPlay are not in a page snapshot: a restore starts again
  // only the looping sound of register 40, on the channel of register 45,
  // and leaves the other channels as they were.
  const int loopChannel = FieldOf(entered, "reg." + std::to_string(kLoopNameRegister)).empty()
                              ? -1
                              : std::atoi(FieldOf(entered, "reg." + std::to_string(kLoopChannelRegister)).c_str());
  for (int channel = 0; channel < kPcmChannels; ++channel) {
    if (channel == loopChannel) continue;
    DigestException e = Numbered("pcm.", channel, channel, "",
                                 "a restore starts again only the looping sound; the other PCM channels keep what "
                                 "the process left before it");
    e.fieldValues = asItWas;
    kept.push_back(e);
  }
  kept.push_back(ReadMarksKeptByRestore(playedBefore ? *playedBefore : std::vector<DigestRecord>{}, restoringBefore));
  for (DigestException& e : MotionsOnePassOn(entered)) kept.push_back(std::move(e));
  return kept;
}

DigestException ReadMarksKeptByRestore(const std::vector<DigestRecord>& playedBefore,
                                       const DigestRecord* restoringBefore) {
  // Read marks are the player's, kept in the global save: a page played
  // before the restore is read when it comes again.
  std::set<std::string> pagesRead;
  for (size_t i = 0; i + 1 < playedBefore.size(); ++i) pagesRead.insert(FieldOf(playedBefore[i], "page.current"));
  // The page the restore was done on, when its end had come (no page open).
  if (restoringBefore && !playedBefore.empty() && FieldOf(*restoringBefore, "page.current") == "-1")
    pagesRead.insert(FieldOf(playedBefore.back(), "page.current"));
  DigestException read = Exact("page.read", "a page played before the restore is read when it comes again");
  read.values = [pagesRead](const std::string& straight, const std::string& twin, const DigestRecord& record) {
    return straight == "0" && twin == "1" && pagesRead.count(FieldOf(record, "page.current")) > 0;
  };
  return read;
}

const std::vector<DigestException>& ModeSwitchExceptions() {
  static const std::vector<DigestException> kExceptions = {
      Exact("gflag.fullscreen", "a finished mode switch stores the mode for the next start"),
      Exact("reg.31", "a finished mode switch sets register 31"),
      // Each switch starts the input quiet period: 62 ticks run before the
      // next frame is drawn, so a script waiting for a frame (RedrawWait)
      // goes on ticks later than without the switch.
      WaitCounters("the quiet period after a mode switch runs ticks without a frame"),
      // And the first frame after it counts those ticks into the cursor
      // animations' timers.
      Exact("cursor.playback", "the quiet period's ticks advance the cursor animations at the next frame"),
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
  static const std::string kLimit = std::to_string(kPlayTickLimit);
  if (std::none_of(environment.begin(), environment.end(), [](const auto& v) { return v.first == "EMAKI_TICK_LIMIT"; }))
    environment.emplace_back("EMAKI_TICK_LIMIT", kLimit.c_str());
  TwinPlay play;
  play.run = RunProgram(folder, environment, nullptr, seconds);
  play.digest = ReadDigest(digestPath);
  std::remove(digestPath.c_str());
  return play;
}

std::string StatusNote(const ProgramRun& run) {
  if (run.status == kTickLimitStatus) return " (it ran past its bound of ticks)";
  if (run.status == -2) return " (ended by a signal: the last guard's alarm or a crash)";
  return "";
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

// The straight play of `game` by `actions`.
TwinPlay StraightPlay(const std::string& game, const PlayerActions& actions,
                      const std::vector<std::pair<std::string, const char*>>& environment) {
  GameCopy straightCopy(game);
  const InputFile straightInput(straightCopy.path(), actions.text);
  return PlayGame(straightCopy.path(), "", straightInput.With(environment));
}

std::string Twin(const std::string& game, const std::string& beside, const PlayerActions& actions,
                 std::vector<std::pair<std::string, const char*>> twinEnvironment,
                 const std::vector<DigestException>& gameExceptions, const TwinPlay* straightPlay = nullptr) {
  // Played by the frame clock (EMAKI_FRAME_CLOCK), both plays are.
  std::vector<std::pair<std::string, const char*>> straightEnvironment;
  for (const auto& [name, value] : twinEnvironment) {
    if (name == "EMAKI_FRAME_CLOCK") straightEnvironment.emplace_back(name, value);
  }
  TwinPlay ownStraight;
  if (!straightPlay) {
    ownStraight = StraightPlay(game, actions, straightEnvironment);
    straightPlay = &ownStraight;
  }
  const TwinPlay& straight = *straightPlay;
  if (straight.digest.records.empty()) return "the straight play wrote no digest: " + straight.run.errors;
  if (!StatusNote(straight.run).empty())
    return "the straight play ended with status " + std::to_string(straight.run.status) + StatusNote(straight.run) +
           ": " + straight.run.errors;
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
  const Digest played = twin.digest;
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
      slot >= 0          ? RestoreExceptions(RestoreKind::kNewProcess)
      : Restores(beside) ? RestoreExceptions(RestoreKind::kSameProcess)
      : beside.rfind("fullscreen", 0) == 0 || beside.rfind("alt-enter", 0) == 0 ? ModeSwitchExceptions()
                                                                                : kNone;
  std::vector<DigestException> exceptions = gameExceptions;
  exceptions.insert(exceptions.end(), byAction.begin(), byAction.end());
  if (&byAction == &ModeSwitchExceptions() && twinFrom < twin.digest.records.size()) {
    // A page started in the quiet period after the switch (from the first
    // page start after it on, at most its ticks on) shows the screen of the
    // frame before it.
    const long long quietEnd = twin.digest.records[twinFrom].tick + kQuietPeriodTicks + 1;
    for (DigestException e :
         {Numbered("surf.", 1001, 1002, ".pixels", "the quiet period after a mode switch draws no frame"),
          Exact("image.thumbnail", "the quiet period after a mode switch draws no frame")}) {
      e.values = [quietEnd](const std::string&, const std::string&, const DigestRecord& record) {
        return record.tick <= quietEnd;
      };
      exceptions.push_back(e);
    }
  }
  if ((slot >= 0 || Restores(beside)) && twinFrom < twin.digest.records.size()) {
    const DigestRecord* straightEntered =
        straightFrom < straight.digest.records.size() ? &straight.digest.records[straightFrom] : nullptr;
    // The pages the player had played before the restore: the saving
    // process's, or the twin's own before its rewind.
    const std::vector<DigestRecord> before(played.records.begin(),
                                           played.records.begin() + static_cast<ptrdiff_t>(played.recordsBeforeBeside));
    // What the restoring process held just before the restore.
    const DigestRecord* restoringBefore = twin.digest.hasBeforeBeside ? &twin.digest.beforeBeside
                                          : twin.digest.recordsBeforeBeside > 0
                                              ? &twin.digest.records[twin.digest.recordsBeforeBeside - 1]
                                              : nullptr;
    const std::vector<DigestException> kept =
        KeptByRestore(twin.digest.records[twinFrom], straightEntered, &before, restoringBefore);
    exceptions.insert(exceptions.end(), kept.begin(), kept.end());
  }
  if (twin.run.status != straight.run.status) {
    return "the twin ended with status " + std::to_string(twin.run.status) + StatusNote(twin.run) +
           ", the straight play with " + std::to_string(straight.run.status) + StatusNote(straight.run) +
           "; twin's errors: " + twin.run.errors +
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
  return Twin(game, beside, actions, {{"EMAKI_FRAME_CLOCK", "1"}}, gameExceptions);
}

std::vector<std::string> TwinsOfPlayed(
    const std::string& game, const PlayerActions& actions, const std::vector<std::string>& besides,
    const std::function<std::vector<DigestException>(const std::string&)>& exceptions) {
  const std::vector<std::pair<std::string, const char*>> clock = {{"EMAKI_FRAME_CLOCK", "1"}};
  const TwinPlay straight = StraightPlay(game, actions, clock);
  std::vector<std::string> differences;
  for (const std::string& beside : besides) {
    const std::string difference = Twin(game, beside, actions, clock, exceptions(beside), &straight);
    differences.push_back(difference.empty() ? "" : beside + ": " + difference);
  }
  return differences;
}

std::string StraightTwinOfPlayed(const std::string& game, const PlayerActions& actions,
                                 const std::vector<DigestException>& gameExceptions) {
  GameCopy first(game);
  const InputFile firstInput(first.path(), actions.text);
  const TwinPlay a = PlayGame(first.path(), "", firstInput.With({{"EMAKI_FRAME_CLOCK", "1"}}));
  GameCopy second(game);
  const InputFile secondInput(second.path(), actions.text);
  const TwinPlay b = PlayGame(second.path(), "", secondInput.With({{"EMAKI_FRAME_CLOCK", "1"}}));
  if (a.digest.records.empty()) return "no digest written: " + a.run.errors;
  if (!StatusNote(a.run).empty())
    return "the play ended with status " + std::to_string(a.run.status) + StatusNote(a.run);
  if (a.run.status != b.run.status) return "the two plays ended with different statuses";
  return CompareDigests(a.digest, 0, b.digest, 0, gameExceptions);
}

std::string StraightTwinOf(const std::string& game) {
  GameCopy first(game);
  const TwinPlay a = PlayGame(first.path(), "");
  GameCopy second(game);
  const TwinPlay b = PlayGame(second.path(), "");
  if (a.digest.records.empty()) return "no digest written: " + a.run.errors;
  if (!StatusNote(a.run).empty())
    return "the play ended with status " + std::to_string(a.run.status) + StatusNote(a.run);
  if (a.run.status != b.run.status) return "the two plays ended with different statuses";
  return CompareDigests(a.digest, 0, b.digest, 0);
}

}  // namespace emaki::test
