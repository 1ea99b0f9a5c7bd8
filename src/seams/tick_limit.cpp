/*
 * Ends the process with its own status once the play's tick count has gone past a set bound.
 */
#include "seams/tick_limit.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"
#include "seams/play_position.h"
#include "seams/state_digest.h"

namespace emaki {

namespace {

int64_t g_tickLimit = 0;

}  // namespace

void LimitTicks(int64_t ticks) { g_tickLimit = ticks; }
bool TickLimitOn() { return g_tickLimit > 0; }

void CheckTickLimit() {
  const PlayPosition& play = Play();
  // The bound itself is allowed: with 100, tick 100 passes and 101 ends the play.
  if (g_tickLimit <= 0 || play.ticks <= g_tickLimit) return;
  platform::LogError("EMAKI_TICK_LIMIT: the play ran past %" PRId64 " ticks (page start %d)", g_tickLimit,
                     play.pagesSeen);
  // _Exit runs no destructors or atexit handlers, so the digest is flushed by hand.
  FlushStateDigest();
  std::fflush(stderr);
  std::_Exit(kTickLimitStatus);
}

}  // namespace emaki
