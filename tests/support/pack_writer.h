// Builds pack archives for tests: entries sorted the way lookups expect,
// nested packs, and entries stored scrambled with the current keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emaki::test {

class PackWriter {
 public:
  explicit PackWriter(std::string prefix = {}, uint32_t headerWord = 0)
      : prefix_(std::move(prefix)), header_word_(headerWord) {}

  // `name` is at most 12 characters; its entry is sorted in by Build().
  PackWriter& Add(std::string name, std::vector<uint8_t> data, bool scrambled = false);
  PackWriter& Add(std::string name, std::string_view text, bool scrambled = false);
  PackWriter& AddPack(std::string name, const PackWriter& nested);

  std::vector<uint8_t> Build() const;

  // Writes the pack as a host file; false on failure.
  bool WriteTo(const std::string& hostPath) const;

 private:
  struct Entry {
    std::string name;
    std::vector<uint8_t> data;
    bool scrambled;
  };
  std::string prefix_;
  uint32_t header_word_;
  std::vector<Entry> entries_;
};

// Little-endian helpers for hand-made fixtures.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value);
uint32_t GetLe32(const std::vector<uint8_t>& in, size_t at);

// Writes bytes to a host file, making its folders.
bool WriteHostFile(const std::string& hostPath, const std::vector<uint8_t>& data);

}  // namespace emaki::test
