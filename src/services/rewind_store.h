// The page snapshot's thumbnail and the rewind ring. There is no snapshot
// yet, so nothing is stored (shell/pending_services.h).
#pragma once

namespace emaki {

// 0 when there is no page snapshot.
int RefreshSnapshotThumbnail();
void StoreRewindEntry();

}  // namespace emaki
