// MovieS: the script's command over the eight movie slots.
#pragma once

namespace emaki {

void BindMovieCommands();

}  // namespace emaki
