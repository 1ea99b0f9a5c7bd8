// The commands that start, test and stop script threads on objects.
#pragma once

namespace emaki {

void BindObjectThreadHandlers();

}  // namespace emaki
