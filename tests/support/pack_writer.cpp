/*
 * Collects named entries and lays them out as one pack: a fixed header, the prefix, a directory of
 * 24-byte records, then the data of each entry. Add and AddPack only store; Build does the
 * sorting, scrambling and layout on a copy, so it can be called repeatedly and more entries added
 * in between. The Le32 helpers do no bounds checks, so their four bytes must already exist.
 */
#include "support/pack_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "files/path_names.h"
#include "files/scrambler.h"

namespace emaki::test {

PackWriter& PackWriter::Add(std::string name, std::vector<uint8_t> data, bool scrambled) {
  entries_.push_back({std::move(name), std::move(data), scrambled});
  return *this;
}

PackWriter& PackWriter::Add(std::string name, std::string_view text, bool scrambled) {
  return Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()), scrambled);
}

// The nested pack is built now, so entries added to it later are not included.
PackWriter& PackWriter::AddPack(std::string name, const PackWriter& nested) {
  return Add(std::move(name), nested.Build(), false);
}

std::vector<uint8_t> PackWriter::Build() const {
  std::vector<Entry> sorted = entries_;
  // Entries whose names differ only in case keep the order they were added in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry& a, const Entry& b) { return CompareNoCase(a.name, b.name) < 0; });
  for (Entry& e : sorted) {
    if (e.scrambled) ScrambleBuffer(e.data);
  }
  // One zero byte ends the prefix. With prefix "ab" and 3 entries the directory starts at 23 and
  // the data at 23 + 72 = 95.
  size_t header = 20 + prefix_.size() + 1;
  size_t directory_end = header + sorted.size() * 24;
  std::vector<uint8_t> out(directory_end, 0);
  // The literal is split because the zero escape would otherwise swallow the digits after it as
  // octal.
  std::copy_n(
      "FPK\0"
      "0100",
      8, out.begin());
  PutLe32(out, 8, static_cast<uint32_t>(header));
  PutLe32(out, 12, static_cast<uint32_t>(sorted.size()));
  PutLe32(out, 16, header_word_);
  std::copy(prefix_.begin(), prefix_.end(), out.begin() + 20);
  for (size_t i = 0; i < sorted.size(); ++i) {
    size_t record = header + i * 24;
    PutLe32(out, record, sorted[i].scrambled ? 1u : 0u);
    // The offset counts from the start of the pack and is the current end, so it must be taken
    // before the data is appended.
    PutLe32(out, record + 4, static_cast<uint32_t>(out.size()));
    PutLe32(out, record + 8, static_cast<uint32_t>(sorted[i].data.size()));
    // Names are cut at 12 bytes; shorter ones stay padded with zeros.
    std::copy_n(sorted[i].name.begin(), std::min<size_t>(12, sorted[i].name.size()), out.begin() + record + 12);
    out.insert(out.end(), sorted[i].data.begin(), sorted[i].data.end());
  }
  return out;
}

bool PackWriter::WriteTo(const std::string& hostPath) const { return WriteHostFile(hostPath, Build()); }

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const std::vector<uint8_t>& in, size_t at) {
  return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
         static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

bool WriteHostFile(const std::string& hostPath, const std::vector<uint8_t>& data) {
  std::filesystem::path path(hostPath);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace emaki::test
