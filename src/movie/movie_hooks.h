// What the movie slots need from modules above them, filled at start-up by
// the services; until then each has its default.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/hook_table.h"

namespace emaki {

struct MovieHooks {
  // Left and right master percent of a sound class: the sound effects when
  // `soundEffect`, else the music. No hook: 100 and 100.
  void (*masterVolume)(bool soundEffect, int32_t* leftPercent, int32_t* rightPercent) = nullptr;
};

template <>
MovieHooks& HookStorage<MovieHooks>();
const MovieHooks& MovieHooksTable();

}  // namespace emaki
