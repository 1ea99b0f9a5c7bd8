#include "services/sound_files.h"

#include <array>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "platform/log.h"

namespace emaki {

namespace {

// A game without its voice files (a pack left out) asks for thousands:
// each class names this many, then says once that it names no more and
// counts the rest for the end of the game.
constexpr int kMissingNamedPerClass = 8;
// A script that makes up new names for ever is counted this far.
constexpr size_t kMissingCountedMost = 100000;

constexpr const char* kClassSingular[kSoundClassCount] = {"voice", "sound effect", "music file"};
constexpr const char* kClassPlural[kSoundClassCount] = {"voices", "sound effects", "music files"};

int g_scriptRequests = 0;
std::unordered_set<std::string> g_missingSaid;       // names already said missing
std::array<int, kSoundClassCount> g_missingFound{};  // distinct names per class

bool HasDot(std::string_view path) {
  size_t extension = FindExtension(path);
  return extension > 0 && path[extension - 1] == '.';
}

struct Candidate {
  const char* extension;
  int minimumLevel;
  bool stream;
};
constexpr Candidate kCandidates[] = {
    {"ogg", kFormatOgg, true}, {"WAV", kFormatWave, false}, {"MID", kFormatMidi, false}};

bool Tried(const Candidate& c, int level) { return level == 0 || level >= c.minimumLevel; }

// A sound looked for and not found, as the line names it: its folder, the
// name as asked and the extensions tried, its own first.
std::string ShownSoundRequest(std::string_view name, int level) {
  std::string asked = FindFileName(name) == 0 ? "Sound/" + std::string(name) : std::string(name);
  std::string extensions;
  if (HasDot(asked)) {
    extensions = FoldedNoCase(ExtensionWithDot(asked));
    asked.resize(FindExtension(asked) - 1);
  }
  for (const Candidate& c : kCandidates) {
    if (!Tried(c, level)) continue;
    const std::string extension = FoldedNoCase(std::string(".") + c.extension);
    if (extensions.find(extension) == std::string::npos) extensions += (extensions.empty() ? "" : ", ") + extension;
  }
  return ShownGamePath(asked, false) + " (" + extensions + ")";
}

// A sound the game asked for and does not have is named once on stderr.
void ReportMissingSound(std::string_view name, int level, SoundClass soundClass) {
  if (g_missingSaid.size() >= kMissingCountedMost) return;
  std::string shown = ShownGamePath(name, false);
  if (!g_missingSaid.insert(shown).second) return;
  const int found = ++g_missingFound[static_cast<size_t>(soundClass)];
  if (found <= kMissingNamedPerClass) {
    platform::LogError(
        "%s",
        FileLine(FileLineAsker(), ShownSoundRequest(name, level), "not found in the game folder or its packs").c_str());
    return;
  }
  if (found > kMissingNamedPerClass + 1) return;
  platform::LogError(
      "sound: more %s than these %d are not found in the game folder or its packs; how many is said when "
      "the game ends",
      kClassPlural[soundClass], kMissingNamedPerClass);
}

// The explicit extension, then each one the level allows.
bool TryPath(std::string path, int level, std::string* outPath) {
  if (HasDot(path) && FileExists(path, true, true)) {
    *outPath = std::move(path);
    return true;
  }
  if (!HasDot(path)) path += '.';
  for (const Candidate& c : kCandidates) {
    if (!Tried(c, level)) continue;
    ReplaceExtension(path, c.extension);
    if (c.stream ? StreamFileExists(path) : FileExists(path, true, true)) {
      *outPath = std::move(path);
      return true;
    }
  }
  return false;
}

}  // namespace

int FindSoundFile(std::string_view name, int level, SoundClass soundClass, std::string* outPath) {
  std::string path;
  bool found = false;
  if (FindFileName(name) == 0) found = TryPath("Sound\\" + std::string(name), level, &path);
  if (!found) found = TryPath(std::string(name), level, &path);
  if (!found) {
    if (!name.empty()) {
      const std::string text(name);
      platform::DebugLog(SoundLogCategory(soundClass), "Sound Load Error:[%s]\n", text.c_str());
      if (g_scriptRequests > 0) ReportMissingSound(name, level, soundClass);
    }
    return kFormatNone;
  }
  const int format = FormatOfExtension(path);
  if (format != kFormatNone) *outPath = std::move(path);
  return format;
}

bool LoadStageWave(int entry, const std::string& wavePath, std::string_view foundPath, SoundClass soundClass) {
  if (wavePath != foundPath && !FileExists(wavePath, true, true)) {
    const std::string asked(foundPath);
    platform::DebugLog(SoundLogCategory(soundClass), "Sound Load Error:[%s]\n", asked.c_str());
    DSLloadTable(entry, "");  // an empty name loads nothing and says nothing
    return false;
  }
  return DSLloadTable(entry, wavePath);
}

ScriptSoundRequest::ScriptSoundRequest() { ++g_scriptRequests; }

ScriptSoundRequest::~ScriptSoundRequest() { --g_scriptRequests; }

void ReportUnnamedMissingSounds() {
  for (int c = 0; c < kSoundClassCount; ++c) {
    const int more = g_missingFound[static_cast<size_t>(c)] - kMissingNamedPerClass;
    if (more <= 0) continue;
    platform::LogError("sound: %d more %s %s not found in the game folder or its packs", more,
                       more == 1 ? kClassSingular[c] : kClassPlural[c], more == 1 ? "was" : "were");
  }
}

void ResetMissingSoundReports() {
  g_missingSaid.clear();
  g_missingFound = {};
}

}  // namespace emaki
