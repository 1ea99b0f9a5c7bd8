/*
 * Assembles a test's game folder by copying chosen pieces of the sample and then writing the
 * caller's start script; the folder must not hold these files yet, since the copies don't
 * overwrite.
 */
#include "sample_part_game.h"

#include <filesystem>

#include "platform/text_encoding.h"

namespace emaki::test {

bool MakeSamplePartGame(const TempGameDir& game, const std::string& startScript) {
  namespace fs = std::filesystem;
  const fs::path sample(EMAKI_SAMPLE_DIR);
  const fs::path to(game.path());
  std::error_code ec;
  for (const char* pack : {"KZ7V_Grp.fpk", "KZ7V_Snd.fpk"}) fs::copy_file(sample / pack, to / pack, ec);
  if (ec) return false;
  for (const char* folder : {"Graph", "Sound", "Movie"}) {
    // No movie without ffmpeg at build time: the movie's tests say so.
    if (!fs::exists(sample / folder)) continue;
    fs::copy(sample / folder, to / folder, fs::copy_options::recursive, ec);
    if (ec) return false;
  }
  // Unlike the recursive folder copy above, copy_file makes no parent folder, so it has to exist
  // first.
  fs::create_directories(to / "Script", ec);
  for (const char* script : {"config.qbs", "day.qbs", "movie.qbs"}) {
    fs::copy_file(sample / "Script" / script, to / "Script" / script, ec);
    if (ec) return false;
  }
  // ASCII script text keeps its bytes; 太郎 becomes 91 BE 98 59.
  return game.Write("Script/_system.qbs", platform::Utf8ToCp932(startScript));
}

}  // namespace emaki::test
