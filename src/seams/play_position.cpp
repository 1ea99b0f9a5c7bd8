/*
 * Keeps the process's one play position, made at first use.
 */
#include "seams/play_position.h"

namespace emaki {

PlayPosition& Play() {
  static PlayPosition position;
  return position;
}

}  // namespace emaki
