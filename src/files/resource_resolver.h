// Turns a loose resource request (a bare picture name, a script's source
// name, a sound without folder) and a resource kind into a file that exists,
// trying the kind's sub-directories and extensions, packs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emaki {

// Search flags (callers pass all three).
inline constexpr uint32_t kSearchPacks = 0x100;
inline constexpr uint32_t kSearchKindTable = 0x10000;
inline constexpr uint32_t kSearchAlternate = 0x1000000;
inline constexpr uint32_t kSearchAll = kSearchPacks | kSearchKindTable | kSearchAlternate;
inline constexpr uint32_t kSearchLoose = kSearchKindTable | kSearchAlternate;  // loose files only

// Found-where bits.
inline constexpr uint32_t kFoundInPack = 0x100;
inline constexpr uint32_t kFoundScrambled = 0x200;
inline constexpr uint32_t kFoundByKind = 0x10000;
inline constexpr uint32_t kFoundAlternate = 0x1000000;

struct ResourceKindRow {
  const char* kind;
  const char* subDirectory;  // "" none
  const char* extension;     // nullptr: the request's own extension stays
};
extern const ResourceKindRow kResourceKindTable[46];  // 45 rows and the closing empty row

// True when found: `outPath` names the file (cut to outSize - 1 bytes) and
// `foundWhere` says how. On failure the out path holds the last candidate
// tried and foundWhere is 0.
bool ResolveResourcePath(std::string* outPath, size_t outSize, uint32_t* foundWhere, std::string_view request,
                         std::string_view kind, uint32_t flags);

// A request that did not resolve, as a line names it: the kind's folder,
// the name as asked and the extensions tried, its own first:
// "Graph/titel (.fbx, .bmp, .png, .dds)". An empty request is named as one.
std::string ShownRequest(std::string_view request, std::string_view kind);

}  // namespace emaki
