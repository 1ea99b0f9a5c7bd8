// A small game around one script of the bundled sample: the sample's built
// pictures, sounds and movie and its script sources, with a start script of
// the test's own (UTF-8 here, Shift-JIS in the game). The sample's compiled
// start script stays out, so the test's own is the one that runs.
#pragma once

#include <string>

#include "support/temp_game_dir.h"

namespace emaki::test {

bool MakeSamplePartGame(const TempGameDir& game, const std::string& startScript);

}  // namespace emaki::test
