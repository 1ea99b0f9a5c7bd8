// The file registry: up to 1024 files that the start-up scripts register,
// each with eight numbers and four texts of the scripts' own meaning. A
// file's id word (its id + 1) stands for its name wherever the engine keeps
// a file: the page table, the history and the page snapshot. The registry
// is never saved, so the scripts must register the same files in the same
// order on every start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace emaki {

inline constexpr int kFileRegistrySize = 1024;
inline constexpr size_t kRegistryNameBytes = 31;   // a 32-byte field with its zero
inline constexpr size_t kRegistryTextBytes = 255;  // 256-byte fields
inline constexpr int kRegistryValueCount = 8;
inline constexpr int kRegistryTextCount = 4;

struct FileRegistryEntry {
  int32_t idWord = 0;  // id + 1; 0 = free
  std::string name;
  std::array<int32_t, kRegistryValueCount> values{};
  std::array<std::string, kRegistryTextCount> texts;
};

using RegistryValues = std::array<int32_t, kRegistryValueCount>;

// Entry 0 to 1023, nullptr outside. Free entries keep their values and texts.
const FileRegistryEntry* RegistryEntry(int index);
int FileRegistryCount();

// IFileSet: the first free entry takes the name (cut to 31 bytes, whole
// characters), the id word and the values and texts given; the ones not
// given keep what the entry held. Returns the count; a full registry, or an
// id of -1 (its id word would mark the entry free), registers nothing. The
// command says once a name on stderr, with the statement, that it cut one.
int RegisterFile(int32_t id, std::string_view name, std::span<const int32_t> values = {},
                 std::span<const std::string> texts = {});
// IFileReset: frees every entry in use with that id word, all for -1.
void UnregisterFiles(int32_t idWord);

// The name of the first entry in use with that id word; nullptr for none.
const char* FindRegisteredFileName(int32_t idWord);

// The value test: for value k, mask bit k asks value = r[k], bit 8 + k
// value != r[k], bit 16 + k value >= r[k] (signed), bit 24 + k
// value AND r[k] != 0. Mask 0 passes every entry in use; free entries never
// pass.
bool PassesValueTest(const FileRegistryEntry& entry, uint32_t mask, const RegistryValues& r);
int CountMatchingFiles(uint32_t mask, const RegistryValues& r);
// Index of the n-th (from 0) passing entry in table order, -1 when fewer.
int FindMatchingFile(uint32_t mask, const RegistryValues& r, int n);

// The id word of a picture for the surface history: an entry in use whose
// name, up to its extension, equals the resolved name up to its extension
// or its end from one of its folders on (its file name alone at the least),
// without regard to letter case or to '/' against '\', as LoadPic finds
// "chapter01\sub" as Graph\chapter01\sub.png. Of several, the one that
// names the most of the path, the first of those. 0 when none.
int32_t RegisteredFileIdOf(std::string_view resolvedName);

// Empty registry (tests).
void ResetFileRegistry();

// IFileSet, IFileNum, IFileVal, IFileStr and IFileReset.
void BindFileRegistryCommands();

}  // namespace emaki
