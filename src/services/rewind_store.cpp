/*
 * Does nothing: both functions return at once, the first with 0.
 */
#include "services/rewind_store.h"

namespace emaki {

int RefreshSnapshotThumbnail() { return 0; }

void StoreRewindEntry() {}

}  // namespace emaki
