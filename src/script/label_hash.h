// The label hash of a loaded script: labels by identifier, newest first in
// each chain, so the later of two equal labels is found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/compiled_script.h"

namespace emaki {

inline constexpr int kLabelBucketCount = 4096;  // buckets 0 to 4013 are used

struct LabelHashItem {
  int next = -1;  // item index, -1 ends the chain
  const char* name = nullptr;
  size_t length = 0;  // identifier length of the name
  int32_t code = kNoPosition;
};

struct LabelHash {
  std::vector<LabelHashItem> items;  // in label order
  std::vector<int> heads;            // kLabelBucketCount chain heads once built
};

void BuildLabelHash(const CompiledScript& script, LabelHash* hash);
// A name matches up to its identifier length, ignoring letter case.
int32_t FindLabelInHash(const LabelHash& hash, const char* name);

}  // namespace emaki
