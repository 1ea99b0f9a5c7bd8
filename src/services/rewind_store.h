// The page snapshot's thumbnail and the rewind ring. Still to be built;
// until then there is no snapshot, so nothing is stored.
#pragma once

namespace emaki {

// 0 when there is no page snapshot.
int RefreshSnapshotThumbnail();
void StoreRewindEntry();

}  // namespace emaki
