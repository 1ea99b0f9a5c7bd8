/*
 * Advances the counts in Play() and then calls the test seams in a fixed order, since input and
 * digest read those counts.
 */
#include "seams/seam_steps.h"

#include "seams/beside_actions.h"
#include "seams/input_actions.h"
#include "seams/play_position.h"
#include "seams/state_digest.h"
#include "seams/surface_hash.h"
#include "seams/tick_limit.h"

namespace emaki {

void NotePageStartForSeams() {
  ++Play().pagesSeen;
  Play().ticksSincePage = 0;
  NoteInputPageStart();
  WriteDigestPageRecord();
  NoteBesidePageStart();
}

void StepSeams() {
  ++Play().ticks;
  ++Play().ticksSincePage;
  CheckTickLimit();
  FeedInputActions();
  StepBesideAction();
}

bool TickBoundWorkOn() { return TickLimitOn() || InputActionsPending() || BesideActionPending(); }

// Moves only the counts: no input is fed and no limit checked for these ticks.
void CountPassedTicks(int64_t ticks) {
  Play().ticks += ticks;
  Play().ticksSincePage += ticks;
}

void ResetSeams() {
  // An empty path closes the digest file and opens no other.
  ConfigureStateDigest("");
  ForgetSurfaceHashes();
  ResetBesideAction();
  ResetInputActions();
  Play() = PlayPosition{};
}

}  // namespace emaki
