// Finding a sound's file: the formats a sound class's level allows, best
// first. Shared by the PCM channels and the music, below both.
#pragma once

#include <string>
#include <string_view>

#include "services/sound_config.h"

namespace emaki {

// The found format level (1 to 4) and its path, or 0. A bare name is looked
// for in "Sound\" first; a name without a file is logged under the class's
// category.
int FindSoundFile(std::string_view name, int level, SoundClass soundClass, std::string* outPath);

// The WAV stage's load of `wavePath` into the entry. After a refused Ogg
// file (`foundPath`) the stages fall to a WAV of the same name; when the
// game has none, the load-error line names the Ogg file it asked for, and
// the entry is emptied as a failed load empties it.
bool LoadStageWave(int entry, const std::string& wavePath, std::string_view foundPath, SoundClass soundClass);

// While one lives (around a script's sound command, a voice the message
// text names, a system voice the game defined), a name that is not found is
// also named on stderr, once per name: the game asked for a sound it does
// not have. Each class (voices, effects, music) names 8; the ninth gets one
// line saying the others go unnamed. The engine's own sounds (the system sounds it loads at
// start-up and plays for menus) stay quiet in a game without them.
class ScriptSoundRequest {
 public:
  ScriptSoundRequest();
  ~ScriptSoundRequest();
  ScriptSoundRequest(const ScriptSoundRequest&) = delete;
  ScriptSoundRequest& operator=(const ScriptSoundRequest&) = delete;
};
// At the end of the game: how many missing sounds of each class went unnamed.
void ReportUnnamedMissingSounds();
// Every name may be said missing again (a new game).
void ResetMissingSoundReports();

}  // namespace emaki
